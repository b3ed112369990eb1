-- Run by scripts/ardour-check.sh through ardour7-lua: builds one session on
-- the Dummy backend and renders it into a stereo WAV whose left channel is the
-- control track and whose right channel is the Receive track.
--
-- arguments: session folder, mode (realtime | export), process threads,
-- period, Send port, Receive port, synth ("TYPE:name", e.g. LXVST:Nekobi)
--
-- Tracks: "send" plays notes into Brinmesh as Send; "receive" has Brinmesh as
-- Receive followed by the synth; "control" plays the same notes straight into
-- another instance of the synth. realtime rolls the transport on the Dummy
-- backend and records the master bus on a fourth track; export renders the
-- same range through Ardour's export (freewheeling).
-- Prints "key=value" lines for the shell script; "result=ok" comes last.

local dir, mode = arg[1], arg[2]
local threads, period = tonumber (arg[3]), tonumber (arg[4])
local send_port, receive_port = tonumber (arg[5]), tonumber (arg[6])
local synth = arg[7]
assert (dir and (mode == "realtime" or mode == "export") and threads and period and send_port and receive_port and synth,
	"usage: check.lua DIR realtime|export THREADS PERIOD SEND_PORT RECEIVE_PORT SYNTH")

-- ardour7-lua sets no arg[0]: this script's folder comes from its chunk name.
local rig = dofile ((debug.getinfo (1, "S").source:match ("^@(.*)/") or ".") .. "/session_rig.lua")
local rate = rig.rate
-- Note times in session samples: offsets within a block vary from note to note.
local first, spacing, count, length = 12007, 12007, 8, 2400
local range_end = first + count * spacing + rate / 2

rig.start_session (dir, "check", threads, period)
local gd = PBD.GroupControlDisposition.NoGroup

-- The track's input is left unconnected, so all it plays comes from its own
-- processors.
local function new_midi_track (name)
	local track = rig.new_midi_track (name, ARDOUR.ChanCount (ARDOUR.DataType ("audio"), 2))
	track:input ():disconnect_all (nil)
	return track
end

local function brinmesh (track, index, receive, port)
	local proc = rig.add_brinmesh (track, index, receive, port)
	assert (ARDOUR.LuaAPI.set_processor_param (proc, 2, 0), "Brinmesh Thru")
end

local function pan (track, azimuth)
	local width = track:pan_width_control ()
	if not width:isnil () then width:set_value (0, gd) end
	local control = track:pan_azimuth_control ()
	assert (not control:isnil (), "no panner on " .. track:name ())
	control:set_value (azimuth, gd)
end

local send = new_midi_track ("send")
rig.add_note_player (send, first, spacing, count, length)
brinmesh (send, 1, false, send_port)
send:output ():disconnect_all (nil) -- nothing of it reaches the master bus

local receive = new_midi_track ("receive")
brinmesh (receive, 0, true, receive_port)
rig.add_synth (receive, 1, synth)
pan (receive, 1)

local control = new_midi_track ("control")
rig.add_note_player (control, first, spacing, count, length)
rig.add_synth (control, 1, synth)
pan (control, 0)

print ("period=" .. Session:get_block_size ())
print ("notes=" .. count)

rig.render (mode, dir, range_end)
print ("result=ok")
close_session ()
