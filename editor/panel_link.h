// Everything the panel may ask of the plug-in it shows, and the one thing it
// may do to it. Two sides implement it: the plug-in itself, in the host's
// process, and a proxy in the editor process that talks to the plug-in across
// the process boundary. Notices reach the panel separately, as refreshes.
#pragma once

#include <cstdint>

namespace brinmesh {

class PanelLink {
public:
    virtual ~PanelLink() = default;

    // [GUI thread] A parameter's value as the host would read it.
    virtual float parameter(int32_t index) = 0;
    // [GUI thread] The instance's slot on the bus, shown as its ID.
    virtual int32_t slot() = 0;
    // [GUI thread] The bus's port table (kPortTableSize bytes), for the port list.
    virtual void copyPortTable(uint8_t* out) = 0;
    // [GUI thread] A click: sets one parameter as one edit the host records.
    virtual void edit(int32_t index, float value) = 0;
};

}  // namespace brinmesh
