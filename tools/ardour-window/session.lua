-- Run by make-session.sh with ardour7-lua: a session of KESTRIN_TRACKS tracks, T1, T2, ...,
-- each with one Kestrin.
io.stdout:setvbuf ("no")
local function check (ok, why) if not ok then print ("FAIL: " .. why); os.exit (1) end end
check (AudioEngine:set_backend ("None (Dummy)", "", "") ~= nil, "no dummy backend")
check (create_session (os.getenv ("SESSION_DIR"), "gui", 48000) ~= nil, "session not created")
for t = 1, tonumber (os.getenv ("KESTRIN_TRACKS")) do
	local track = Session:new_audio_track (2, 2, nil, 1, "T" .. t, ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front ()
	check (track ~= nil, "no track")
	local k = ARDOUR.LuaAPI.new_plugin (Session, "Kestrin", ARDOUR.PluginType.VST3, "")
	check (not k:isnil (), "Kestrin not found")
	check (track:add_processor_by_index (k, 0, nil, true) == 0, "Kestrin not inserted")
end
check (Session:save_state ("", false, false, false, false, false) == 0, "session not saved")
print ("SESSION DONE")
