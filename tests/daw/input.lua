-- Third Ardour process: renders the saved session with Kestrin switched off in the
-- host, which is the input the other renders are compared with.
dofile (os.getenv ("KESTRIN_DAW_DIR") .. "/common.lua")

openSession ()
kestrinOnMainTrack ():deactivate ()
render ("input")
print ("INPUT DONE")
