-- Fourth Ardour process: renders the saved session with the client's own Bypass on.
dofile (os.getenv ("KESTRIN_DAW_DIR") .. "/common.lua")

openSession ()
check (ARDOUR.LuaAPI.set_processor_param (kestrinOnMainTrack (), 22, 1), "Bypass not set")
render ("bypassed")
print ("BYPASS DONE")
