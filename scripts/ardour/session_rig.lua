-- Loaded by the session scripts of the Ardour checks (check.lua, timing.lua):
-- a session on the Dummy backend, its tracks and processors, and its rendering.
-- Returns the table of these functions; they need ardour7-lua's globals.

local rig = { rate = 48000 }
local gd = PBD.GroupControlDisposition.NoGroup

-- A new session in dir, named name, on the Dummy backend with no input, the
-- given period and as many process threads.
function rig.start_session (dir, name, threads, period)
	-- Read when the engine starts, so before the session is made.
	ARDOUR.config ():set_processor_usage (threads)
	local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
	assert (backend, "no Dummy backend")
	backend:set_device_name ("Silence")
	backend:set_buffer_size (period)
	assert (create_session (dir, name, rig.rate), "could not create a session in " .. dir)
end

function rig.wait_for (what, seconds, done)
	for _ = 1, seconds * 100 do
		if done () then return end
		ARDOUR.LuaAPI.usleep (10000)
	end
	error ("timed out waiting for " .. what)
end

function rig.roll_until (sample)
	Session:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
	rig.wait_for ("the transport to roll", 60, function () return Session:transport_sample () >= sample end)
	Session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
	rig.wait_for ("the transport to stop", 10, function () return Session:transport_stopped () end)
end

-- A MIDI track with no instrument: an empty PluginInfo, not nil.
function rig.new_midi_track (name, outputs)
	local tracks = Session:new_midi_track (ARDOUR.ChanCount (ARDOUR.DataType ("midi"), 1), outputs, false,
		ARDOUR.PluginInfo (), nil, nil, 1, name, ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, false, false)
	assert (tracks:size () == 1, "could not add track " .. name)
	return tracks:front ()
end

function rig.add (track, proc, index, what)
	assert (not proc:isnil (), "could not load " .. what)
	assert (track:add_processor_by_index (proc, index, nil, true) == 0, "could not add " .. what .. " to " .. track:name ())
	return proc
end

-- check_notes.lua, first on the track.
function rig.add_note_player (track, first, spacing, count, length)
	local proc = rig.add (track, ARDOUR.LuaAPI.new_luaproc (Session, "Brinmesh Check Notes"), 0, "the note player")
	for i, v in ipairs ({ first, spacing, count, length }) do
		assert (ARDOUR.LuaAPI.set_processor_param (proc, i - 1, v), "note player parameter " .. i)
	end
	return proc
end

-- Brinmesh's parameters: 0 Mode (0 Send, 1 Receive), 1 Port (p / 8), 2 Thru,
-- 4 Timing (0 Live, 1 In time). Sets the first two; the check sets the rest.
function rig.add_brinmesh (track, index, receive, port)
	local proc = rig.add (track, ARDOUR.LuaAPI.new_plugin (Session, "Brinmesh", ARDOUR.PluginType.LXVST, ""), index, "Brinmesh")
	assert (ARDOUR.LuaAPI.set_processor_param (proc, 0, receive and 1 or 0), "Brinmesh Mode")
	assert (ARDOUR.LuaAPI.set_processor_param (proc, 1, port * 0.125), "Brinmesh Port")
	return proc
end

-- synth: "TYPE:name", e.g. LXVST:Nekobi.
function rig.add_synth (track, index, synth)
	local kind, name = synth:match ("^(%w+):(.+)$")
	rig.add (track, ARDOUR.LuaAPI.new_plugin (Session, name, ARDOUR.PluginType[kind], ""), index, name)
end

-- Renders the session from its start to range_end, every channel of the master
-- bus: realtime rolls the transport on the Dummy backend and records the master
-- bus on a track of its own; export renders the same range through Ardour's
-- export (freewheeling). Prints "captured=" the capture track's name (its
-- files, one a channel, are the shell script's to find) or "wav=" the exported
-- file. ready, when given, is called just before the rendering starts.
function rig.render (mode, dir, range_end, ready)
	if mode == "realtime" then
		-- The master bus, recorded on a track of its own that feeds nothing.
		local master = Session:master_out ():output ()
		local channels = master:n_ports ():n_audio ()
		local tracks = Session:new_audio_track (channels, channels, nil, 1, "capture", ARDOUR.PresentationInfo.max_order,
			ARDOUR.TrackMode.Normal, false, false)
		assert (tracks:size () == 1, "could not add the capture track")
		local capture = tracks:front ()
		capture:output ():disconnect_all (nil)
		capture:input ():disconnect_all (nil)
		for c = 0, channels - 1 do
			assert (capture:input ():audio (c):connect (master:audio (c):name ()) == 0, "could not connect the capture track")
		end
		capture:rec_enable_control ():set_value (1, gd)
		Session:maybe_enable_record (false)
		ARDOUR.LuaAPI.usleep (200000) -- the engine takes the arming in its next cycles
		if ready then ready () end
		rig.roll_until (range_end)
		rig.wait_for ("the recording", 10, function () return capture:playlist ():n_regions () > 0 end)
		print ("captured=" .. capture:name ())
		Session:save_state ("", false, false, false, false, false)
	else
		if ready then ready () end
		local export = Session:simple_export ()
		export:set_name ("mix")
		export:set_folder (dir .. "/rendered")
		export:set_range (0, range_end)
		-- scripts/ardour/check.preset: 32-bit float WAV, nothing done to the sound.
		assert (export:set_preset ("6f1e4c52-3b0d-4f5e-9a1c-7d2b8e4a9c31"), "no export preset for the check")
		assert (export:run_export (), "the export failed")
		print ("wav=" .. dir .. "/rendered/mix.wav")
	end
end

return rig
