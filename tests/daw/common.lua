-- Shared by the Ardour session scripts: settings from run-ardour.sh, checks, and one
-- offline render per process.
io.stdout:setvbuf ("no")

dir, name, out = os.getenv ("KESTRIN_SESSION_DIR"), os.getenv ("KESTRIN_SESSION_NAME"), os.getenv ("KESTRIN_RENDER_DIR")
rate, seconds = 48000, 2

function fail (why) print ("FAIL: " .. why); os.exit (1) end
function check (ok, why) if not ok then fail (why) end end

-- Renders the session range to <out>/<label>.wav. Ardour 7.3 corrupts its heap at
-- random when several export objects live in one process, or when one is freed late,
-- so each process renders once and frees the export objects at once.
function render (label)
	-- let the dummy engine carry pending changes to the plug-in
	ARDOUR.LuaAPI.wait_for_process_callback (10, 2000)
	ARDOUR.LuaAPI.usleep (200000)
	local e = Session:simple_export ()
	e:set_name (label)
	e:set_folder (out)
	e:set_range (0, seconds * rate)
	check (e:set_preset (os.getenv ("KESTRIN_EXPORT_PRESET")), "export preset not found")
	check (e:check_outputs (), "nothing to export")
	check (e:run_export (), "export " .. label .. " failed")
	e = nil
	collectgarbage ()
	print ("rendered " .. label)
end

function kestrinOnMainTrack ()
	local route = Session:route_by_name ("Main")
	check (route ~= nil and not route:isnil (), "track missing")
	local kestrin = route:nth_plugin (0)
	check (not kestrin:isnil () and kestrin:name () == "Kestrin", "Kestrin missing from the track")
	return kestrin
end

function openSession ()
	check (AudioEngine:set_backend ("None (Dummy)", "", "") ~= nil, "no dummy backend")
	check (load_session (dir, name) ~= nil, "session not reopened")
end
