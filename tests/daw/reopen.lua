-- Second of two Ardour processes: reopens the saved session, checks that Kestrin's
-- parameters and program came back, renders it again and saves a snapshot whose
-- plug-in state run-ardour.sh inspects.
io.stdout:setvbuf ("no")

local dir, name, out = os.getenv ("KESTRIN_SESSION_DIR"), os.getenv ("KESTRIN_SESSION_NAME"), os.getenv ("KESTRIN_RENDER_DIR")
local rate, seconds = 48000, 2
local failures = 0

local function fail (why) print ("FAIL: " .. why); os.exit (1) end
local function check (ok, why) if not ok then fail (why) end end

check (AudioEngine:set_backend ("None (Dummy)", "", "") ~= nil, "no dummy backend")
check (load_session (dir, name) ~= nil, "session not reopened")

local route = Session:route_by_name ("Main")
check (route ~= nil and not route:isnil (), "track missing")
local kestrin = route:nth_plugin (0)
check (not kestrin:isnil () and kestrin:name () == "Kestrin", "Kestrin missing from the track")
check (kestrin:active (), "Kestrin came back inactive")

-- Every parameter as saved (the program's values with the edits on top).
for entry in string.gmatch (os.getenv ("KESTRIN_SAVED"), "[^;]+") do
	local index, value = string.match (entry, "(%d+)=([-%d.e]+)")
	local now = ARDOUR.LuaAPI.get_processor_param (kestrin, tonumber (index), true)
	if math.abs (now - tonumber (value)) > 1e-6 then
		print (string.format ("FAIL: parameter %s is %.9g, saved %s", index, now, value))
		failures = failures + 1
	end
end
local bypass = ARDOUR.LuaAPI.get_processor_param (kestrin, 22, true)
if bypass ~= 0 then print ("FAIL: the client's Bypass came back on"); failures = failures + 1 end
local program = kestrin:to_insert ():plugin (0):last_preset ().label
if program ~= os.getenv ("KESTRIN_PROGRAM_NAME") then
	print ("FAIL: the host remembers program '" .. program .. "'")
	failures = failures + 1
end
check (failures == 0, failures .. " values did not come back")
print ("parameters and program came back")

ARDOUR.LuaAPI.usleep (200000)
local e = Session:simple_export ()
e:set_name ("reopened")
e:set_folder (out)
e:set_range (0, seconds * rate)
check (e:set_preset (os.getenv ("KESTRIN_EXPORT_PRESET")), "export preset not found")
check (e:check_outputs (), "nothing to export")
check (e:run_export (), "export reopened failed")
print ("rendered reopened")

check (Session:save_state ("reopened", false, false, false, false, false) == 0, "snapshot not saved")
print ("REOPEN DONE")
