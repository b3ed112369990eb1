-- Run by scripts/ardour-timing-check.sh through ardour7-lua: builds one session
-- on the Dummy backend and renders it into a three-channel WAV: the control
-- track, the Send track (A) and the Receive track (B).
--
-- arguments: session folder, mode (realtime | export), process threads,
-- period, port, timing (0 Live, 1 In time), synth ("TYPE:name", e.g. LXVST:Nekobi)
--
-- The notes come from a MIDI region on the timeline, not from a processor:
-- Ardour compensates a track's latency only by reading its regions early.
-- Ardour's Lua cannot make a MIDI source, so the region is recorded (a note
-- from a feeder track) and its notes are then replaced at exact positions
-- through its model. Tracks: "send" plays the region into Brinmesh as Send
-- with Thru on, then the synth (A); "receive" has Brinmesh as Receive, then
-- the synth (B); "control" plays a clone of the region straight into the
-- synth, which gives the synth's own onset time at each note. Each track
-- feeds a master bus input of its own, so that one rendering holds all three
-- at the same alignment.
-- Prints "key=value" lines for the shell script; "result=ok" comes last.

local dir, mode = arg[1], arg[2]
local threads, period = tonumber (arg[3]), tonumber (arg[4])
local port, timing = tonumber (arg[5]), tonumber (arg[6])
local synth = arg[7]
assert (dir and (mode == "realtime" or mode == "export") and threads and period and port and timing and synth,
	"usage: timing.lua DIR realtime|export THREADS PERIOD PORT TIMING SYNTH")

-- ardour7-lua sets no arg[0]: this script's folder comes from its chunk name.
local rig = dofile ((debug.getinfo (1, "S").source:match ("^@(.*)/") or ".") .. "/session_rig.lua")
local rate = rig.rate
-- Note times in session samples. At Ardour's default 120 bpm a tick of 1/1920
-- beat is 12.5 samples, so multiples of 25 are exact in the region's beat
-- time; the spacing is no multiple of 4, so the offsets within a block of any
-- power of two from 4 up vary from note to note.
local first, spacing, count, length = 12025, 12050, 12, 2400
local range_end = first + (count - 1) * spacing + rate / 2

-- Ardour connects a new track in a thread of its own, at times after this
-- script has made its connections; in some runs one master channel then came
-- out 1040 samples late (at a period of 1024). So Ardour connects nothing.
ARDOUR.config ():set_input_auto_connect (ARDOUR.AutoConnectOption.ManualConnect)
ARDOUR.config ():set_output_auto_connect (ARDOUR.AutoConnectOption.ManualConnect)

rig.start_session (dir, "timing", threads, period)
local gd = PBD.GroupControlDisposition.NoGroup
local midi = ARDOUR.DataType ("midi")
local audio = ARDOUR.DataType ("audio")

-- One synth voice is mono: tracks of one output, so no panner either.
local send = rig.new_midi_track ("send", ARDOUR.ChanCount (audio, 1))
-- Ardour keeps no region of a MIDI take with nothing in it: the feeder plays
-- one note into the Send track while it records.
local feeder = rig.new_midi_track ("feeder", ARDOUR.ChanCount (midi, 1))
local player = rig.add_note_player (feeder, 100, 1000, 1, 500)
assert (send:input ():midi (0):connect (feeder:output ():midi (0):name ()) == 0, "could not connect the feeder")
send:rec_enable_control ():set_value (1, gd)
Session:maybe_enable_record (false)
ARDOUR.LuaAPI.usleep (200000) -- the engine takes the arming in its next cycles
rig.roll_until (rate / 10)
rig.wait_for ("the recorded region", 10, function () return send:playlist ():n_regions () > 0 end)
send:rec_enable_control ():set_value (0, gd)
Session:disable_record (false, false)
send:input ():disconnect_all (nil)
assert (feeder:remove_processor (player, nil, true) == 0, "could not remove the note player")

local region
for r in send:playlist ():region_list ():iter () do region = r end
assert (send:playlist ():n_regions () == 1 and region:start ():samples () == 0, "not one recorded region from its source's start")
region:set_initial_position (Temporal.timepos_t (0))
region:set_length (Temporal.timecnt_t (range_end))
local model = region:to_midiregion ():midi_source (0):model ()
local tempo = Temporal.TempoMap.read ()
local edit = model:new_note_diff_command ("timing check notes")
for note in ARDOUR.LuaAPI.note_list (model):iter () do edit:remove (note) end
local positions = {}
for k = 0, count - 1 do
	local at = first + k * spacing
	local on, off = tempo:quarters_at (Temporal.timepos_t (at)), tempo:quarters_at (Temporal.timepos_t (at + length))
	edit:add (ARDOUR.LuaAPI.new_noteptr (1, on, off - on, 60, 100))
	positions[#positions + 1] = at
end
model:apply_command (Session, edit)

-- Where the notes landed, read back from the model through the tempo map:
-- only notes exactly where they were meant to be give delays in samples.
local landed = {}
for note in ARDOUR.LuaAPI.note_list (model):iter () do
	local beats, ticks = tostring (note:time ()):match ("^(%d+):(%d+)$")
	assert (beats, "cannot read the note time " .. tostring (note:time ()))
	local from_start = Temporal.timepos_t.from_ticks (tonumber (beats) * Temporal.ticks_per_beat + tonumber (ticks))
	landed[#landed + 1] = tempo:sample_at (from_start) + region:position ():samples ()
end
table.sort (landed)
assert (table.concat (landed, ",") == table.concat (positions, ","),
	"the region's notes are at " .. table.concat (landed, ",") .. ", not at " .. table.concat (positions, ","))

local control = rig.new_midi_track ("control", ARDOUR.ChanCount (audio, 1))
control:playlist ():add_region (ARDOUR.RegionFactory.clone_region (region, true, false), Temporal.timepos_t (0), 1, false)

-- Ardour 7.3 crashes setting a parameter a plug-in does not have, so Timing is
-- looked for first.
local function brinmesh (track, receive)
	local proc = rig.add_brinmesh (track, 0, receive, port)
	if not receive then
		local plugin = proc:to_insert ():plugin (0)
		assert (plugin:parameter_count () > 4 and plugin:parameter_label (4) == "Timing", "Brinmesh has no Timing parameter")
		assert (ARDOUR.LuaAPI.set_processor_param (proc, 2, 1), "Brinmesh Thru")
		assert (ARDOUR.LuaAPI.set_processor_param (proc, 4, timing), "Brinmesh Timing")
	end
	return proc
end

brinmesh (send, false)
rig.add_synth (send, 1, synth)
local receive = rig.new_midi_track ("receive", ARDOUR.ChanCount (audio, 1))
brinmesh (receive, true)
rig.add_synth (receive, 1, synth)
rig.add_synth (control, 0, synth)

-- The master bus gets a third channel, and passes each on as it is (three
-- channels into three would be panned: VBAP). A track's output widens to
-- Brinmesh's two channels; back to one, so that no panner mixes it either.
local master = Session:master_out ()
master:input ():add_port ("", nil, audio)
assert (master:input ():n_ports ():n_audio () == 3 and master:output ():n_ports ():n_audio () == 3,
	"could not give the master bus three channels")
master:panner_shell ():set_bypassed (true)
for c, track in ipairs ({ control, send, receive }) do
	local out = track:output ()
	while out:n_ports ():n_audio () > 1 do
		assert (out:remove_port (out:audio (out:n_ports ():n_audio () - 1), nil) == 0,
			"could not make " .. track:name () .. " mono")
	end
	assert (out:audio (0):connect (master:input ():audio (c - 1):name ()) == 0,
		"could not connect " .. track:name () .. " to the master bus")
end

-- The three channels leave for three of the backend's outputs alike: Ardour
-- aligns what a track plays to its way out, and a channel that went nowhere
-- would put the Receive track on another timeline than the Send track.
local outputs = C.StringVector ()
AudioEngine:get_physical_outputs (audio, outputs, 0, 0)
assert (outputs:size () >= 3, "the Dummy backend has fewer than three outputs")
master:output ():disconnect_all (nil)
for c = 0, 2 do
	assert (master:output ():audio (c):connect (outputs:at (c)) == 0, "could not connect the master bus to " .. outputs:at (c))
end

Session:goto_start (false)
rig.wait_for ("the transport to return", 10, function () return Session:transport_sample () == 0 end)

print ("period=" .. Session:get_block_size ())
print ("positions=" .. table.concat (positions, ","))

rig.render (mode, dir, range_end, function () print ("latency=" .. send:signal_latency ()) end)
print ("result=ok")
close_session ()
