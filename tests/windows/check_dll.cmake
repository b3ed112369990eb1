# Reads brinmesh.dll's export and import tables (objdump -p) and fails unless
# it exports exactly VSTPluginMain and main and imports only DLLs that every
# Windows brings: the statically linked C++ runtime must leave nothing behind.
# Run with -DOBJDUMP=<objdump for PE files> -DDLL=<the DLL>.
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${OBJDUMP} -p ${DLL} OUTPUT_VARIABLE table RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${DLL} failed")
endif()

# Square brackets would group list elements in CMake: the table's "[  0] name" becomes "<  0> name".
string(REPLACE "[" "<" table "${table}")
string(REPLACE "]" ">" table "${table}")
string(REGEX MATCH "<Ordinal/Name Pointer> Table[^\n]*\n(([^\n]*< *[0-9]+>[^\n]*\n)*)" exportTable "${table}")
string(REGEX MATCHALL "> [A-Za-z_][A-Za-z0-9_@]*" exportEntries "${CMAKE_MATCH_1}")
set(exports "")
foreach(entry IN LISTS exportEntries)
  string(SUBSTRING "${entry}" 2 -1 name)
  list(APPEND exports ${name})
endforeach()
list(SORT exports)

string(REGEX MATCHALL "DLL Name: [^\n]*" importEntries "${table}")
set(imports "")
foreach(entry IN LISTS importEntries)
  string(SUBSTRING "${entry}" 10 -1 name)
  string(TOUPPER "${name}" name)
  list(APPEND imports ${name})
endforeach()
list(SORT imports)
message(STATUS "exports: ${exports}")
message(STATUS "imports: ${imports}")

if(NOT exports STREQUAL "VSTPluginMain;main")
  message(FATAL_ERROR "the DLL must export exactly VSTPluginMain and main")
endif()
# The editor's toolkit adds the rest of Windows' own: drawing, common controls,
# the shell, COM and the registry.
set(systemDlls KERNEL32.DLL MSVCRT.DLL USER32.DLL GDI32.DLL COMCTL32.DLL ADVAPI32.DLL OLE32.DLL OLEAUT32.DLL
  SHELL32.DLL SHLWAPI.DLL UXTHEME.DLL VERSION.DLL)
foreach(name IN LISTS imports)
  if(NOT name IN_LIST systemDlls)
    message(FATAL_ERROR "the DLL imports ${name}, which Windows does not bring")
  endif()
endforeach()
