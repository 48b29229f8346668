-- Loads the session made by ardour7-new_session, puts Corla (CORLA_FORME: VST3 or LV2) on a new stereo
-- track with mix 0 % and output -6 dB (CORLA_MIX and CORLA_SORTIE, in the form's own terms), records two
-- seconds of the dummy backend's test signal, saves.
ARDOUR.config():set_hide_dummy_backend(false)
local moteur = AudioEngine:set_backend("None (Dummy)", "", "")
assert(moteur, "no dummy backend")
moteur:set_driver("10x Speed")
moteur:set_device_name("Sine Wave")
moteur:set_sample_rate(48000)

local s = load_session(os.getenv("SESS_DIR"), os.getenv("SESS_NAME"))
assert(s, "session did not load")

local pistes = s:new_audio_track(2, 2, nil, 1, "Corla", ARDOUR.PresentationInfo.max_order,
                                 ARDOUR.TrackMode.Normal, true)
local piste = pistes:front()
local forme = os.getenv("CORLA_FORME")
local p = ARDOUR.LuaAPI.new_plugin(s, "Corla", ARDOUR.PluginType[forme], "")
assert(not p:isnil(), "Corla " .. forme .. " not found")
assert(piste:add_processor_by_index(p, 0, nil, true) == 0, "could not add the plug-in")
-- Ardour numbers the parameters in the plug-in's order, which both forms share: mix is the 9th.
assert(ARDOUR.LuaAPI.set_processor_param(p, 8, tonumber(os.getenv("CORLA_MIX"))), "mix")
assert(ARDOUR.LuaAPI.set_processor_param(p, 9, tonumber(os.getenv("CORLA_SORTIE"))), "output")

piste:rec_enable_control():set_value(1, PBD.GroupControlDisposition.NoGroup)
s:goto_start()
s:maybe_enable_record()
s:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep(2000000)
s:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep(500000)
s:save_state("", false, false, false, false, false)
print("CORLA_OK")
close_session()
