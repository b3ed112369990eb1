ardour {
	["type"]    = "dsp",
	name        = "Brinmesh Check Notes",
	category    = "Utility",
	license     = "MIT",
	author      = "Brinmesh",
	description = [[Plays `count` notes (middle C, velocity 100, `length` samples long), the first at session sample `first` and one every `spacing` samples, while the transport rolls. The routing check puts one in front of the Send track and one in front of the control track, so both get the same notes in the same cycles at the same offsets.]]
}

function dsp_ioconfig ()
	return { { midi_in = 1, midi_out = 1, audio_in = 0, audio_out = 0 } }
end

function dsp_params ()
	return {
		{ ["type"] = "input", name = "first",   min = 0, max = 10000000, default = 12007, integer = true },
		{ ["type"] = "input", name = "spacing", min = 1, max = 10000000, default = 12007, integer = true },
		{ ["type"] = "input", name = "count",   min = 0, max = 1000,     default = 8,     integer = true },
		{ ["type"] = "input", name = "length",  min = 1, max = 1000000,  default = 2400,  integer = true },
	}
end

-- Session:transport_sample() is the position of this cycle's first sample
-- (the routes run before the session moves it on), the same for every track.
function dsp_run (_, _, n_samples)
	if not Session:transport_rolling () then return end
	local ctrl = CtrlPorts:array ()
	local first, spacing, count, length = ctrl[1], ctrl[2], ctrl[3], ctrl[4]
	local pos = Session:transport_sample ()
	local out = 1
	local function put (at, status, velocity)
		if at >= pos and at < pos + n_samples then
			-- Event times in Lua DSP tables count from 1.
			midiout[out] = { time = at - pos + 1, data = { status, 60, velocity } }
			out = out + 1
		end
	end
	for k = 0, count - 1 do
		local on = first + k * spacing
		put (on, 0x90, 100)
		put (on + length, 0x80, 0)
	end
end
