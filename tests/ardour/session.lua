-- One step of the Ardour tests, run by ardour7-lua (Ardour's headless Lua session
-- runner) on the "None (Dummy)" audio backend:
--
--   ardour7-lua session.lua STEP SESSION_DIR FORMAT PLUGIN [ARGS...]
--
-- FORMAT is VST3 or LV2, PLUGIN the plug-in's name (VST3) or URI (LV2). Every result is
-- a line that starts with "@ ", for ardour_test.sh to check; "@ done STEP" is the last,
-- printed only when the step got through. Ardour 7.3 sometimes crashes on its way out
-- after the work is done, so the caller judges by these lines, not by the exit status.
--
-- Steps:
--   create                  a new session (48 kHz, 512-sample blocks) with an empty
--                           stereo track, saved; lay_signal.pl then lays the input on it
--   dry FOLDER              the region on the track, and what the track puts out into
--                           FOLDER/dry.wav: the input to compare with
--   insert                  the plug-in on that track: its controls, by label
--   presets FOLDER NAME...  the factory presets listed and loaded one by one, with the
--                           values after each; then "bad NAME" loads a preset the module
--                           refuses, when given. For LV2, then the first quarter second
--                           of the audio through a fresh instance with each preset, as
--                           FOLDER/preset-N.wav, N counting the names from 1
--   keep PRESET LABEL=VALUE...
--                           loads a preset, sets controls by label and saves the session
--   bounce FOLDER LABEL LOW MIDDLE HIGH
--                           reopens the session: the controls as saved, then two bounces
--                           into FOLDER: wet.wav as set, ramp.wav with control LABEL
--                           automated from LOW through MIDDLE to HIGH across the audio
local step, session_dir, format, plugin_id = arg[1], arg[2], arg[3], arg[4]
local rate, block = 48000, 512
local session_name = "vornelle"

local function say (...)
    local parts = { "@" }
    for _, v in ipairs ({ ... }) do parts[#parts + 1] = tostring (v) end
    print (table.concat (parts, " "))
    io.stdout:flush()
end

local function fail (message)
    say ("error", message)
    os.exit (1)
end

local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
if not backend then fail ("the Dummy audio backend is missing") end
backend:set_buffer_size (block)

local function open_session()
    if not load_session (session_dir, session_name) then fail ("cannot open the session in " .. session_dir) end
end

local function the_track()
    local route = Session:route_by_name ("Input")
    if route:isnil() or route:to_track():isnil() then fail ("the session has no track named Input") end
    return route:to_track()
end

local function the_plugin_insert()
    local processor = the_track():nth_plugin (0)
    if processor:isnil() then fail ("the track holds no plug-in") end
    return processor
end

-- The plug-in's automatable controls as Ardour shows them, in its order: VST3 parameters
-- under their titles, LV2 parameters (control ports) under their names. Ardour's
-- own hidden ports (LV2 "enabled", "freeWheeling") are left out.
local function controls (processor)
    local automatable = processor:to_automatable()
    local list = {}
    for parameter in automatable:all_automatable_params():iter() do
        local control = automatable:automation_control (parameter, false)
        if not control:isnil() then
            local label = control:name()
            -- Ardour's Lua has no name for the property automation type.
            if (parameter:type() == ARDOUR.AutomationType.PluginAutomation and label ~= "hidden")
               or label:find ("^property%-") then
                list[#list + 1] = { label = label, control = control }
            end
        end
    end
    return list
end

local function control_by_label (processor, label)
    for _, c in ipairs (controls (processor)) do
        if c.label == label then return c.control end
    end
    fail ("no control labelled " .. label)
end

-- "value TAG|LABEL|VALUE" for each control: Ardour's value (for VST3 the normalized one).
local function say_values (processor, tag)
    for _, c in ipairs (controls (processor)) do
        say ("value", tag .. "|" .. c.label .. "|" .. string.format ("%.9g", c.control:get_value()))
    end
end

-- What an LV2 plug-in took from its ports shows in the state it saves, written as a user
-- preset. "state-of TAG|URI".
local function say_state (plugin, tag)
    if format ~= "LV2" then return end
    local saved = plugin:save_preset ("Check " .. tag)
    say ("state-of", tag .. "|" .. (saved.valid and saved.uri or ""))
end

local function plugin_type()
    if format == "VST3" then return ARDOUR.PluginType.VST3 end
    if format == "LV2" then return ARDOUR.PluginType.LV2 end
    fail ("unknown format " .. tostring (format))
end

local function the_region (track)
    local found = {}
    for region in track:playlist():region_list():iter() do found[#found + 1] = region end
    if #found ~= 1 then fail ("the track holds " .. #found .. " regions, not one") end
    return found[1]
end

-- The sample bytes of a mono 32-bit float WAV file that Ardour wrote.
local function mono_float_samples (path)
    local file = io.open (path, "rb")
    if not file then fail ("cannot read " .. path) end
    local bytes = file:read ("a")
    file:close ()
    if bytes:sub (1, 4) ~= "RIFF" or bytes:sub (9, 12) ~= "WAVE" then fail (path .. " is not a WAV file") end
    local at, format, channels, bits = 13
    while at + 8 <= #bytes do
        local id, size = bytes:sub (at, at + 3), string.unpack ("<I4", bytes, at + 4)
        if id == "fmt " then
            format, channels = string.unpack ("<I2I2", bytes, at + 8)
            bits = string.unpack ("<I2", bytes, at + 22)
        elseif id == "data" then
            if format ~= 3 or channels ~= 1 or bits ~= 32 then fail (path .. " is not mono 32-bit float") end
            return bytes:sub (at + 8, at + 7 + size)
        end
        at = at + 8 + size + size % 2
    end
    fail (path .. " has no samples")
end

local function write_stereo_float_wav (path, left, right)
    if #left ~= #right then fail ("the channels for " .. path .. " differ in length") end
    local frames = {}
    for at = 1, #left, 4 do
        frames[#frames + 1] = left:sub (at, at + 3) .. right:sub (at, at + 3)
    end
    local data = table.concat (frames)
    local file = io.open (path, "wb")
    if not file then fail ("cannot write " .. path) end
    file:write ("RIFF", string.pack ("<I4", 36 + #data), "WAVE",
                "fmt ", string.pack ("<I4I2I2I4I4I2I2", 16, 3, 2, rate, rate * 8, 8, 32),
                "data", string.pack ("<I4", #data), data)
    file:close ()
end

-- What the track puts out over the range, with its plug-ins, their automation and its
-- fader, as FOLDER/NAME.wav. A bounce, not an export: run from this Lua runner, Ardour
-- 7.3's export corrupts its heap now and then and crashes, with or without a plug-in on
-- the track. The bounce runs the same processing in this thread, block by block from
-- FIRST, and writes one float file per channel.
local function bounce (folder, name, first, last)
    local track = the_track()
    local region = track:bounce_range (first, last, ARDOUR.InterThreadInfo (), track:main_outs (), false, name, false)
    if region:isnil() then fail ("the bounce of " .. name .. " failed") end
    local channels = {}
    for c = 0, 1 do
        local source = region:source (c):to_filesource()
        if source:isnil() then fail ("the bounce of " .. name .. " has no file for channel " .. c) end
        channels[#channels + 1] = mono_float_samples (source:path())
    end
    local target = ARDOUR.LuaAPI.build_filename (folder, name .. ".wav")
    write_stereo_float_wav (target, channels[1], channels[2])
    say ("bounced", name, target)
end

-- Bounces run from the session's start to the end of the region.
local function range_end (track)
    local region = the_region (track)
    return region:position():samples() + region:length():samples()
end

local steps = {}

function steps.create()
    if not create_session (session_dir, session_name, rate) then fail ("cannot create a session in " .. session_dir) end
    Session:new_audio_track (2, 2, nil, 1, "Input", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
    Session:save_state ("", false, false, false, false, false)
end

-- What the track puts out before any plug-in is on it: the input to compare with.
function steps.dry (args)
    open_session()
    local track = the_track()
    local region = the_region (track)
    say ("region", region:position():samples(), region:length():samples())
    bounce (args[1], "dry", 0, range_end (track))
end

function steps.insert()
    open_session()
    local processor = ARDOUR.LuaAPI.new_plugin (Session, plugin_id, plugin_type(), "")
    if processor:isnil() then fail ("Ardour cannot find the " .. format .. " plug-in " .. plugin_id) end
    the_track():add_processor_by_index (processor, 0, nil, true)
    for _, c in ipairs (controls (processor)) do say ("control", c.label) end
    say_values (processor, "default")
    Session:save_state ("", false, false, false, false, false)
end

-- The sound of each preset on its own: a quarter second from where the audio starts,
-- through an instance made for that preset. Ardour runs a plug-in all the time, so one
-- that played before (or idled while the transport stood) has moved its LFO and filled
-- its filters, which a fresh render has not; hence an instance per preset, and the
-- engine stopped first, so none runs a cycle before its bounce. Ardour removes a
-- processor only while the engine runs: the ones before are switched off instead,
-- which passes the audio through them untouched.
local function bounce_each_preset (folder, names)
    local track = the_track()
    local first = the_region (track):position():samples()
    if AudioEngine:stop (false) ~= 0 or AudioEngine:running() then fail ("the engine does not stop") end
    the_plugin_insert():deactivate()
    for i, name in ipairs (names) do
        local processor = ARDOUR.LuaAPI.new_plugin (Session, plugin_id, plugin_type(), "")
        if processor:isnil() then fail ("Ardour cannot make another instance of " .. plugin_id) end
        track:add_processor_by_index (processor, 0, nil, true)
        local plugin = processor:to_insert():plugin (0)
        local preset = plugin:preset_by_label (name)
        if not preset or not preset.valid or not plugin:load_preset (preset) then
            fail ("a fresh instance cannot load the preset " .. name)
        end
        bounce (folder, "preset-" .. i, first, first + rate // 4)
        processor:deactivate()
    end
end

function steps.presets (args)
    local folder, names = args[1], { table.unpack (args, 2) }
    open_session()
    local processor = the_plugin_insert()
    local plugin = processor:to_insert():plugin (0)
    local listed = {}
    for info in ARDOUR.LuaAPI.list_plugins():iter() do
        if info.type == plugin_type() and (info.name == plugin_id or info.unique_id == plugin_id) then
            for preset in info:get_presets():iter() do
                listed[#listed + 1] = preset.label
                say ("listed", preset.label)
            end
        end
    end
    if #listed == 0 then say ("listed nothing") end
    for i, name in ipairs (names) do
        local bad = name == "bad"
        if bad then name = names[i + 1] end
        local preset = plugin:preset_by_label (name)
        if not preset or not preset.valid then
            say ("missing", name)
        else
            -- The caller's deadline: a host that hangs here never prints "loaded".
            say ("loading", name)
            local ok = plugin:load_preset (preset)
            -- An LV2 plug-in takes the port values Ardour sets with the next cycle it runs.
            if not ARDOUR.LuaAPI.wait_for_process_callback (4, 120000) then fail ("the engine stood still") end
            say ((bad and "refused-load " or "loaded ") .. tostring (ok), name)
            say_values (processor, name)
            say_state (plugin, name)
        end
        if bad then break end
    end
    if format == "LV2" then bounce_each_preset (folder, names) end
end

function steps.keep (args)
    open_session()
    local processor = the_plugin_insert()
    local plugin = processor:to_insert():plugin (0)
    local preset = plugin:preset_by_label (args[1])
    if not preset or not preset.valid then fail ("no preset " .. args[1]) end
    if not plugin:load_preset (preset) then fail ("cannot load the preset " .. args[1]) end
    for i = 2, #args do
        local setting = args[i]
        local label, value = setting:match ("^(.-)=(.*)$")
        control_by_label (processor, label):set_value (tonumber (value), PBD.GroupControlDisposition.NoGroup)
    end
    -- An LV2 plug-in takes a port change with the next cycle it runs.
    if not ARDOUR.LuaAPI.wait_for_process_callback (4, 120000) then fail ("the engine stood still") end
    say_values (processor, "kept")
    say_state (plugin, "kept")
    Session:save_state ("", false, false, false, false, false)
end

function steps.bounce (args)
    local folder, label = args[1], args[2]
    local low, middle, high = tonumber (args[3]), tonumber (args[4]), tonumber (args[5])
    open_session()
    local processor = the_plugin_insert()
    say_values (processor, "reopened")
    say_state (processor:to_insert():plugin (0), "reopened")
    local first, last = 0, range_end (the_track())

    bounce (folder, "wet", first, last)

    local control = control_by_label (processor, label)
    local ramp = control:alist()
    if ramp:isnil() then fail ("no automation for " .. label) end
    local audio = the_region (the_track()):position():samples()
    ramp:add (Temporal.timepos_t (audio), low, false, true)
    ramp:add (Temporal.timepos_t ((audio + last) // 2), middle, false, true)
    ramp:add (Temporal.timepos_t (last), high, false, true)
    control:set_automation_state (ARDOUR.AutoState.Play)
    bounce (folder, "ramp", first, last)
end

local handler = steps[step]
if not handler then fail ("unknown step " .. tostring (step)) end
local rest = {}
for i = 5, #arg do rest[#rest + 1] = arg[i] end
handler (rest)
close_session()
say ("done", step)
