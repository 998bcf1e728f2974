-- Second Ardour process: reopens the saved session, checks that Kestrin's parameters
-- and program came back, saves a snapshot whose plug-in state run-ardour.sh inspects,
-- then renders it as it stands, for run-ardour.sh to compare with the render made
-- before saving.
dofile (os.getenv ("KESTRIN_DAW_DIR") .. "/common.lua")

openSession ()
local kestrin = kestrinOnMainTrack ()
check (kestrin:active (), "Kestrin came back inactive")

-- Every parameter as saved (the program's values with the edits on top).
local failures = 0
for entry in string.gmatch (os.getenv ("KESTRIN_SAVED"), "[^;]+") do
	local index, value = string.match (entry, "(%d+)=([-%d.e]+)")
	local now = ARDOUR.LuaAPI.get_processor_param (kestrin, tonumber (index), true)
	if math.abs (now - tonumber (value)) > 1e-6 then
		print (string.format ("FAIL: parameter %s is %.9g, saved %s", index, now, value))
		failures = failures + 1
	end
end
if ARDOUR.LuaAPI.get_processor_param (kestrin, 22, true) ~= 0 then
	print ("FAIL: the client's Bypass came back on")
	failures = failures + 1
end
local program = kestrin:to_insert ():plugin (0):last_preset ().label
if program ~= os.getenv ("KESTRIN_PROGRAM_NAME") then
	print ("FAIL: the host remembers program '" .. program .. "'")
	failures = failures + 1
end
check (failures == 0, failures .. " values did not come back")
print ("parameters and program came back")

ARDOUR.LuaAPI.wait_for_process_callback (10, 2000)
check (Session:save_state ("reopened", false, false, false, false, false) == 0, "snapshot not saved")

render ("reopened")
print ("REOPEN DONE")
