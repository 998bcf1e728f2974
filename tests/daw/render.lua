-- First Ardour process: builds a session around Kestrin, renders it and saves it.
dofile (os.getenv ("KESTRIN_DAW_DIR") .. "/common.lua")

-- Waits for the plug-in's own updates (they reach the host from its message thread).
local function settle (pred)
	for _ = 1, 100 do
		if pred () then return true end
		ARDOUR.LuaAPI.usleep (50000)
	end
	return pred ()
end

check (AudioEngine:set_backend ("None (Dummy)", "", "") ~= nil, "no dummy backend")
check (create_session (dir, name, rate) ~= nil, "session not created")

local track = Session:new_audio_track (2, 2, nil, 1, "Main", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front ()
check (track ~= nil, "no stereo track")

-- The input: noise rendered once into a region, so every render reads the same samples.
local noise = ARDOUR.LuaAPI.new_luaproc (Session, "ACE Noise")
check (not noise:isnil (), "no noise generator")
track:add_processor_by_index (noise, 0, nil, true)
ARDOUR.LuaAPI.set_processor_param (noise, 0, -12)
local region = track:bounce_range (0, seconds * rate, ARDOUR.InterThreadInfo (), track:main_outs (), false, "input")
check (region ~= nil and not region:isnil (), "input not rendered")
track:remove_processor (noise, nil, true)
track:playlist ():add_region (region, Temporal.timepos_t (0), 1, false, 0, 0, false)

local kestrin = ARDOUR.LuaAPI.new_plugin (Session, "Kestrin", ARDOUR.PluginType.VST3, "")
check (not kestrin:isnil (), "Kestrin not found")
check (track:add_processor_by_index (kestrin, 0, nil, true) == 0, "Kestrin not inserted")
local plugin = kestrin:to_insert ():plugin (0)

-- A factory program, then edits on top of it.
local program = plugin:preset_by_label (os.getenv ("KESTRIN_PROGRAM_NAME"))
check (program ~= nil, "factory program not offered")
check (plugin:load_preset (program), "factory program not loaded")
local programInput = tonumber (os.getenv ("KESTRIN_PROGRAM_INPUT"))
check (settle (function () return math.abs (ARDOUR.LuaAPI.get_processor_param (kestrin, 0, true) - programInput) < 1e-6 end),
       "the program's values never reached the host")

for entry in string.gmatch (os.getenv ("KESTRIN_EDITS"), "[^;]+") do
	local index, value = string.match (entry, "(%d+)=([%d.]+)")
	check (ARDOUR.LuaAPI.set_processor_param (kestrin, tonumber (index), tonumber (value)), "parameter " .. index .. " not set")
end

render ("processed")

for i = 0, 21 do
	print (string.format ("param %d %.9g", i, ARDOUR.LuaAPI.get_processor_param (kestrin, i, true)))
end
print ("program " .. plugin:last_preset ().label)
check (Session:save_state ("", false, false, false, false, false) == 0, "session not saved")
print ("RENDER DONE")
