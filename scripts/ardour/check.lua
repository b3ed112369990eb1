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

local rate = 48000
-- Note times in session samples: offsets within a block vary from note to note.
local first, spacing, count, length = 12007, 12007, 8, 2400
local range_end = first + count * spacing + rate / 2

-- Read when the engine starts, so before the session is made.
ARDOUR.config ():set_processor_usage (threads)

local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
assert (backend, "no Dummy backend")
backend:set_device_name ("Silence")
backend:set_buffer_size (period)

assert (create_session (dir, "check", rate), "could not create a session in " .. dir)
local gd = PBD.GroupControlDisposition.NoGroup

local function new_midi_track (name)
	-- An empty PluginInfo, not nil: no instrument. The track's input is left
	-- unconnected, so all it plays comes from its own processors.
	local tracks = Session:new_midi_track (ARDOUR.ChanCount (ARDOUR.DataType ("midi"), 1),
		ARDOUR.ChanCount (ARDOUR.DataType ("audio"), 2), false, ARDOUR.PluginInfo (), nil, nil, 1, name,
		ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, false, false)
	assert (tracks:size () == 1, "could not add track " .. name)
	local track = tracks:front ()
	track:input ():disconnect_all (nil)
	return track
end

local function add (track, proc, index, what)
	assert (not proc:isnil (), "could not load " .. what)
	assert (track:add_processor_by_index (proc, index, nil, true) == 0, "could not add " .. what .. " to " .. track:name ())
	return proc
end

local function notes (track)
	local proc = add (track, ARDOUR.LuaAPI.new_luaproc (Session, "Brinmesh Check Notes"), 0, "the note player")
	for i, v in ipairs ({ first, spacing, count, length }) do
		assert (ARDOUR.LuaAPI.set_processor_param (proc, i - 1, v), "note player parameter " .. i)
	end
end

-- Brinmesh's parameters: 0 Mode (0 Send, 1 Receive), 1 Port (p / 8), 2 Thru.
local function brinmesh (track, index, receive, port)
	local proc = add (track, ARDOUR.LuaAPI.new_plugin (Session, "Brinmesh", ARDOUR.PluginType.LXVST, ""), index, "Brinmesh")
	assert (ARDOUR.LuaAPI.set_processor_param (proc, 0, receive and 1 or 0), "Brinmesh Mode")
	assert (ARDOUR.LuaAPI.set_processor_param (proc, 1, port * 0.125), "Brinmesh Port")
	assert (ARDOUR.LuaAPI.set_processor_param (proc, 2, 0), "Brinmesh Thru")
end

local function synth_on (track, index)
	local kind, name = synth:match ("^(%w+):(.+)$")
	add (track, ARDOUR.LuaAPI.new_plugin (Session, name, ARDOUR.PluginType[kind], ""), index, name)
end

local function pan (track, azimuth)
	local width = track:pan_width_control ()
	if not width:isnil () then width:set_value (0, gd) end
	local control = track:pan_azimuth_control ()
	assert (not control:isnil (), "no panner on " .. track:name ())
	control:set_value (azimuth, gd)
end

local send = new_midi_track ("send")
notes (send)
brinmesh (send, 1, false, send_port)
send:output ():disconnect_all (nil) -- nothing of it reaches the master bus

local receive = new_midi_track ("receive")
brinmesh (receive, 0, true, receive_port)
synth_on (receive, 1)
pan (receive, 1)

local control = new_midi_track ("control")
notes (control)
synth_on (control, 1)
pan (control, 0)

print ("period=" .. Session:get_block_size ())
print ("notes=" .. count)

local function wait_for (what, seconds, done)
	for _ = 1, seconds * 100 do
		if done () then return end
		ARDOUR.LuaAPI.usleep (10000)
	end
	error ("timed out waiting for " .. what)
end

if mode == "realtime" then
	-- The master bus, recorded on a track of its own that feeds nothing.
	local tracks = Session:new_audio_track (2, 2, nil, 1, "capture", ARDOUR.PresentationInfo.max_order,
		ARDOUR.TrackMode.Normal, false, false)
	assert (tracks:size () == 1, "could not add the capture track")
	local capture = tracks:front ()
	capture:output ():disconnect_all (nil)
	capture:input ():disconnect_all (nil)
	local master = Session:master_out ():output ()
	for c = 0, 1 do
		assert (capture:input ():audio (c):connect (master:audio (c):name ()) == 0, "could not connect the capture track")
	end
	capture:rec_enable_control ():set_value (1, gd)
	Session:maybe_enable_record (false)
	ARDOUR.LuaAPI.usleep (200000) -- the engine takes the arming in its next cycles
	Session:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
	wait_for ("the transport to roll past the last note", 60, function ()
		return Session:transport_sample () >= range_end
	end)
	Session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
	wait_for ("the transport to stop", 10, function () return Session:transport_stopped () end)
	wait_for ("the recording", 10, function () return capture:playlist ():n_regions () > 0 end)
	-- The shell script reads the capture track's two files (its left and right).
	print ("captured=" .. capture:name ())
	Session:save_state ("", false, false, false, false, false)
else
	local export = Session:simple_export ()
	export:set_name ("mix")
	export:set_folder (dir .. "/rendered")
	export:set_range (0, range_end)
	-- scripts/ardour/check.preset: 32-bit float WAV, nothing done to the sound.
	assert (export:set_preset ("6f1e4c52-3b0d-4f5e-9a1c-7d2b8e4a9c31"), "no export preset for the check")
	assert (export:run_export (), "the export failed")
	print ("wav=" .. dir .. "/rendered/mix.wav")
end
print ("result=ok")
close_session ()
