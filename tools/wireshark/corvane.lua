-- Wireshark dissector for the datagrams Corvane and Corvane_Config exchange with the
-- amplifiers' network modules: command frames (port 1001), replies and reports (port 25000)
-- and the plain-text exchanges of the configuration port (65535, answered to 24000 or 2550).
--
-- Install: copy this file into Wireshark's personal Lua plugins folder (Help > About Wireshark
-- > Folders > Personal Lua Plugins) and restart, or load it once:
--   tshark -X lua_script:tools/wireshark/corvane.lua -r capture.pcapng -O corvane -V

local corvane = Proto("corvane", "Corvane amplifier protocol")

local COMMAND_PORT = 1001
local REPLY_PORT = 25000
local CONFIG_PORT = 65535
local SCAN_PORT = 24000
local CONFIG_TOOL_PORT = 2550
local START, STOP = 0xAD, 0xDA

-- Command table: code -> name, payload length.
local commands = {
  [0x0B] = { "SetAttenuation", 2 },
  [0x0C] = { "Disconnect", 0 },
  [0x0E] = { "WriteIdentifiers", 30 },
  [0x0F] = { "RequestId", 0 },
  [0x1F] = { "RequestId1", 0 },
  [0x2F] = { "RequestId2", 0 },
  [0x3B] = { "SetPower", 1 },
  [0x3E] = { "WriteZone", 4 },
  [0x4E] = { "RequestZone", 0 },
  [0x5A] = { "RequestTelemetry5A", 1 },
  [0x6A] = { "RequestTelemetry6A", 1 },
  [0x7A] = { "RequestStatus", 1 },
  [0x8A] = { "RequestTelemetry8A", 1 },
  [0xAA] = { "RequestSerial", 0 },
}

-- Reply table: code -> name, whole frame length (markers included).
local replies = {
  [0x0A] = { "AttenuationAck", 3 },
  [0x0F] = { "IdReply", 13 },
  [0x1F] = { "Id1Reply", 13 },
  [0x2F] = { "Id2Reply", 13 },
  [0x4A] = { "StatusNotice", 6 },
  [0x4E] = { "ZoneReply", 7 },
  [0x5A] = { "Telemetry5A", 20 },
  [0x6A] = { "Telemetry6A", 20 },
  [0x7A] = { "StatusReport", 12 },
  [0x8A] = { "Telemetry8A", 18 },
  [0x9A] = { "Telemetry9A", 10 },
  [0xAA] = { "SerialReply", 19 },
}

local function names(t)
  local out = {}
  for code, entry in pairs(t) do out[code] = entry[1] end
  return out
end

-- Named payload bytes of the telemetry replies, in order (the status block follows).
local layouts = {
  [0x5A] = { "supply_b", "vout_b", "iout_b", "input_a", "ref_b", "post_b",
             "supply_a", "vout_a", "iout_a", "input_b", "ref_a", "post_a" },
  [0x6A] = { "vout_b", "iout_b", "input_a", "ref_b", "post_b", "temp_b",
             "vout_a", "iout_a", "input_b", "ref_a", "post_a", "temp_a" },
  [0x7A] = { "vout_b", "iout_b", "vout_a", "iout_a" },
  [0x8A] = { "vout_b", "iout_b", "input_a", "ref_b", "post_b",
             "vout_a", "iout_a", "input_b", "ref_a", "post_a" },
  [0x9A] = { "vout_b", "iout_b", "vout_a", "iout_a" },
}

local reading_names = {
  supply_a = "Supply reading A", supply_b = "Supply reading B",
  vout_a = "Output voltage A", vout_b = "Output voltage B",
  iout_a = "Output current A", iout_b = "Output current B",
  input_a = "Input level A", input_b = "Input level B",
  ref_a = "Gain-reference level A", ref_b = "Gain-reference level B",
  post_a = "Post level A", post_b = "Post level B",
  temp_a = "Temperature A", temp_b = "Temperature B",
}

local f = corvane.fields
f.kind = ProtoField.string("corvane.kind", "Frame kind")
f.command = ProtoField.uint8("corvane.command", "Command", base.HEX, names(commands))
f.reply = ProtoField.uint8("corvane.reply", "Reply kind", base.HEX, names(replies))
f.offset = ProtoField.uint16("corvane.frame_offset", "Frame offset in datagram")
-- An attenuation byte: the byte, its mute bit, its code and the code in decibels.
local function attenuation_fields(key, label)
  return {
    byte = ProtoField.uint8("corvane." .. key, label, base.HEX),
    mute = ProtoField.bool("corvane." .. key .. ".mute", "Muted", 8, nil, 0x80),
    code = ProtoField.uint8("corvane." .. key .. ".code", "Code", base.DEC, nil, 0x7F),
    db = ProtoField.string("corvane." .. key .. ".db", "Attenuation"),
  }
end
local att_a = attenuation_fields("att_a", "Attenuation A")
local att_b = attenuation_fields("att_b", "Attenuation B")
for key, fields in pairs({ att_a = att_a, att_b = att_b }) do
  for k, field in pairs(fields) do f[key .. "_" .. k] = field end
end
f.power = ProtoField.uint8("corvane.power", "Power", base.DEC, { [0] = "off", [1] = "on" })
f.zone = ProtoField.uint8("corvane.zone", "Zone")
f.zone_att = ProtoField.uint8("corvane.zone_att", "Zone attenuation", base.HEX)
f.zone_att_mute = ProtoField.bool("corvane.zone_att.mute", "Muted", 8, nil, 0x80)
f.zone_att_db = ProtoField.string("corvane.zone_att.db", "Zone attenuation")
f.unused = ProtoField.bytes("corvane.unused", "Not used")
f.constant = ProtoField.uint8("corvane.telemetry_constant", "Request constant")
f.id = ProtoField.string("corvane.id", "ID")
f.id1 = ProtoField.string("corvane.id1", "ID1")
f.id2 = ProtoField.string("corvane.id2", "ID2")
f.bridged = ProtoField.string("corvane.bridged", "Bridge flag")
f.serial = ProtoField.string("corvane.serial", "Serial field")
for key, label in pairs(reading_names) do
  f[key] = ProtoField.uint8("corvane." .. key, label)
end
f.status = ProtoField.uint8("corvane.status", "Status byte", base.HEX)
f.st_active_a = ProtoField.bool("corvane.status.active_a", "Channel A active", 8, nil, 0x01)
f.st_standby = ProtoField.bool("corvane.status.standby", "Stand-by", 8, nil, 0x02)
f.st_temp_a = ProtoField.bool("corvane.status.temp_a", "Temperature alarm A", 8, nil, 0x04)
f.st_fault_a = ProtoField.bool("corvane.status.fault_a", "Fault A", 8, nil, 0x08)
f.st_clip_a = ProtoField.bool("corvane.status.clip_a", "Clip A", 8, nil, 0x10)
f.st_temp_b = ProtoField.bool("corvane.status.temp_b", "Temperature alarm B", 8, nil, 0x20)
f.st_fault_b = ProtoField.bool("corvane.status.fault_b", "Fault B", 8, nil, 0x40)
f.st_clip_b = ProtoField.bool("corvane.status.clip_b", "Clip B", 8, nil, 0x80)
f.ext = ProtoField.uint8("corvane.ext_status", "Extended status byte", base.HEX)
f.ext_load_a = ProtoField.bool("corvane.ext_status.load_a", "Load A measurable", 8, nil, 0x02)
f.ext_load_b = ProtoField.bool("corvane.ext_status.load_b", "Load B measurable", 8, nil, 0x08)
f.ext_active_b = ProtoField.bool("corvane.ext_status.active_b", "Channel B active", 8, nil, 0x80)
f.rep_att_a = ProtoField.uint8("corvane.reported_att_a", "Reported attenuation A")
f.rep_att_b = ProtoField.uint8("corvane.reported_att_b", "Reported attenuation B")
f.power_report = ProtoField.uint8("corvane.power_report", "Power report byte", base.HEX)
f.pr_on = ProtoField.bool("corvane.power_report.on", "Reports itself on", 8, nil, 0x01)
f.alarms = ProtoField.uint8("corvane.alarms", "Alarm bits", base.HEX)
f.text = ProtoField.string("corvane.text", "Text")
f.exchange = ProtoField.string("corvane.exchange", "Text exchange")
f.step = ProtoField.string("corvane.step", "Step")
f.master_address = ProtoField.string("corvane.master_address", "Master address")
f.report_port = ProtoField.string("corvane.report_port", "Report port")
f.mac = ProtoField.string("corvane.mac", "MAC address")
f.new_address = ProtoField.string("corvane.new_address", "New address")

local ef_bad_frame = ProtoExpert.new("corvane.bad_frame", "No whole frame in the datagram",
                                     expert.group.MALFORMED, expert.severity.WARN)
-- Replies may arrive split over datagrams, each part starting with the start marker and code.
local ef_partial = ProtoExpert.new("corvane.partial_reply", "Part of a reply frame (the rest follows)",
                                   expert.group.SEQUENCE, expert.severity.NOTE)
corvane.experts = { ef_bad_frame, ef_partial }

-- Decibels of an attenuation code (bit 7, the mute bit, removed).
local function decibels(code)
  local c = code % 128
  if c <= 96 then return c / 2 end
  if c == 127 then return 104 end
  return c - 48
end

local function att_text(byte)
  local s = string.format("-%.1f dB", decibels(byte))
  if byte >= 128 then s = s .. " muted" end
  return s
end

local function add_attenuation(tree, buf, fields, label)
  local v = buf:uint()
  local t = tree:add(fields.byte, buf)
  t:append_text(" (" .. att_text(v) .. ")")
  t:add(fields.mute, buf)
  t:add(fields.code, buf)
  t:add(fields.db, buf, att_text(v))
  return label .. " " .. att_text(v)
end

local function add_status_block(tree, tvb, at, code)
  local st = tree:add(f.status, tvb(at, 1))
  for _, b in ipairs({ f.st_active_a, f.st_standby, f.st_temp_a, f.st_fault_a, f.st_clip_a,
                       f.st_temp_b, f.st_fault_b, f.st_clip_b }) do st:add(b, tvb(at, 1)) end
  local ex = tree:add(f.ext, tvb(at + 1, 1))
  for _, b in ipairs({ f.ext_load_a, f.ext_load_b, f.ext_active_b }) do ex:add(b, tvb(at + 1, 1)) end
  if code == 0x9A then
    local pr = tree:add(f.power_report, tvb(at + 2, 1))
    pr:add(f.pr_on, tvb(at + 2, 1))
    return
  end
  tree:add(f.rep_att_a, tvb(at + 2, 1)):append_text(" (" .. att_text(tvb(at + 2, 1):uint()) .. ")")
  tree:add(f.rep_att_b, tvb(at + 3, 1)):append_text(" (" .. att_text(tvb(at + 3, 1):uint()) .. ")")
  local pr = tree:add(f.power_report, tvb(at + 4, 1))
  pr:add(f.pr_on, tvb(at + 4, 1))
end

local function dissect_command(tvb, pinfo, tree)
  tree:add(f.kind, "Command frame")
  local len = tvb:len()
  if len < 3 or tvb(0, 1):uint() ~= START then
    tree:add_proto_expert_info(ef_bad_frame)
    pinfo.cols.info = "Command (no frame)"
    return
  end
  local code = tvb(1, 1):uint()
  local entry = commands[code]
  tree:add(f.command, tvb(1, 1))
  if not entry then
    pinfo.cols.info = string.format("Unknown command 0x%02X", code)
    return
  end
  local name, n = entry[1], entry[2]
  local info = name
  if len < n + 3 or tvb(n + 2, 1):uint() ~= STOP then
    tree:add_proto_expert_info(ef_bad_frame)
    pinfo.cols.info = name .. " (cut)"
    return
  end
  local p = 2
  if code == 0x0B then
    info = info .. " " .. add_attenuation(tree, tvb(p, 1), att_a, "A")
    info = info .. ", " .. add_attenuation(tree, tvb(p + 1, 1), att_b, "B")
  elseif code == 0x3B then
    tree:add(f.power, tvb(p, 1))
    info = info .. (tvb(p, 1):uint() == 1 and " on" or " off")
  elseif code == 0x3E then
    tree:add(f.zone, tvb(p, 1))
    local za = tree:add(f.zone_att, tvb(p + 1, 1))
    za:append_text(" (" .. att_text(tvb(p + 1, 1):uint()) .. ")")
    za:add(f.zone_att_mute, tvb(p + 1, 1))
    za:add(f.zone_att_db, tvb(p + 1, 1), att_text(tvb(p + 1, 1):uint()))
    tree:add(f.unused, tvb(p + 2, 2))
    info = info .. string.format(" zone %d, %s", tvb(p, 1):uint(), att_text(tvb(p + 1, 1):uint()))
  elseif code == 0x0E then
    tree:add(f.id, tvb(p, 8))
    tree:add(f.bridged, tvb(p + 8, 1))
    tree:add(f.id1, tvb(p + 10, 10))
    tree:add(f.id2, tvb(p + 20, 10))
    info = info .. " \"" .. tvb(p, 8):string() .. "\""
  elseif n == 1 then
    tree:add(f.constant, tvb(p, 1))
  end
  pinfo.cols.info = info
end

local function dissect_reply(tvb, pinfo, tree)
  tree:add(f.kind, "Reply frame")
  local len = tvb:len()
  -- A datagram may carry its frame at any offset: take the first whole one.
  for i = 0, len - 3 do
    local code = tvb(i + 1, 1):uint()
    local entry = replies[code]
    if tvb(i, 1):uint() == START and entry and i + entry[2] <= len and tvb(i + entry[2] - 1, 1):uint() == STOP then
      local name, flen = entry[1], entry[2]
      if i > 0 then tree:add(f.offset, tvb(i, 1), i) end
      tree:add(f.reply, tvb(i + 1, 1))
      local p = i + 2
      local info = name
      if code == 0x0F or code == 0x1F or code == 0x2F then
        local field = (code == 0x0F and f.id) or (code == 0x1F and f.id1) or f.id2
        tree:add(field, tvb(p, 10))
        info = info .. " \"" .. tvb(p, 10):string() .. "\""
      elseif code == 0xAA then
        tree:add(f.serial, tvb(p, 16))
        info = info .. " \"" .. tvb(p, 16):string() .. "\""
      elseif code == 0x4E then
        tree:add(f.zone, tvb(p, 1))
        tree:add(f.zone_att, tvb(p + 1, 1)):append_text(" (" .. att_text(tvb(p + 1, 1):uint()) .. ")")
        tree:add(f.unused, tvb(p + 2, 2))
        info = info .. string.format(" zone %d", tvb(p, 1):uint())
      elseif code == 0x4A then
        local al = tree:add(f.alarms, tvb(p, 1))
        for _, b in ipairs({ f.st_temp_a, f.st_fault_a, f.st_clip_a, f.st_temp_b, f.st_fault_b, f.st_clip_b }) do
          al:add(b, tvb(p, 1))
        end
        tree:add(f.unused, tvb(p + 1, 2))
      elseif layouts[code] then
        local layout = layouts[code]
        for k, key in ipairs(layout) do tree:add(f[key], tvb(p + k - 1, 1)) end
        add_status_block(tree, tvb, p + #layout, code)
      end
      pinfo.cols.info = info
      return
    end
  end
  if len >= 2 and tvb(0, 1):uint() == START and replies[tvb(1, 1):uint()] then
    tree:add(f.reply, tvb(1, 1))
    tree:add_proto_expert_info(ef_partial)
    pinfo.cols.info = replies[tvb(1, 1):uint()][1] .. " (part)"
    return
  end
  tree:add_proto_expert_info(ef_bad_frame)
  pinfo.cols.info = "Reply (no whole frame)"
end

local function dissect_text(tvb, pinfo, tree, to_module)
  local text = tvb:raw(0, tvb:len())
  tree:add(f.text, tvb())
  local info
  if to_module then
    if text == "X" then
      tree:add(f.exchange, "DiscoveryProbe")
      info = "DiscoveryProbe"
    elseif text == "L" then
      tree:add(f.exchange, "MasterSetup / AssignAddress")
      tree:add(f.step, "open")
      info = "Setup open \"L\""
    elseif text == "E" then
      tree:add(f.exchange, "MasterSetup / AssignAddress")
      tree:add(f.step, "end")
      info = "Setup end \"E\""
    elseif text:sub(1, 3) == "SDI" then
      tree:add(f.exchange, "MasterSetup")
      tree:add(f.master_address, tvb(3))
      info = "MasterSetup master address " .. text:sub(4)
    elseif text:sub(1, 3) == "SDP" then
      tree:add(f.exchange, "MasterSetup")
      tree:add(f.report_port, tvb(3))
      info = "MasterSetup report port " .. text:sub(4)
    else
      local sep = text:find("//", 2, true)
      if text:sub(1, 1) == "A" and sep then
        tree:add(f.exchange, "AssignAddress")
        tree:add(f.mac, tvb(1, sep - 2))
        if sep + 1 < #text then tree:add(f.new_address, tvb(sep + 1)) end
        info = "AssignAddress " .. text:sub(2, sep - 1) .. " -> " .. text:sub(sep + 2)
      else
        info = "Text \"" .. text .. "\""
      end
    end
  else
    if text:sub(1, 1) == "A" then
      tree:add(f.exchange, "MasterSetup acknowledgement")
      info = "MasterSetup acknowledgement \"" .. text .. "\""
    else
      tree:add(f.exchange, "DiscoveryProbe answer")
      info = "DiscoveryProbe answer \"" .. text .. "\""
    end
  end
  pinfo.cols.info = info
end

function corvane.dissector(tvb, pinfo, tree)
  if tvb:len() == 0 then return 0 end
  pinfo.cols.protocol = "CORVANE"
  local subtree = tree:add(corvane, tvb())
  local dst, src = pinfo.dst_port, pinfo.src_port
  if dst == COMMAND_PORT then
    dissect_command(tvb, pinfo, subtree)
  elseif dst == REPLY_PORT then
    dissect_reply(tvb, pinfo, subtree)
  elseif dst == CONFIG_PORT then
    dissect_text(tvb, pinfo, subtree, true)
  elseif src == CONFIG_PORT then
    dissect_text(tvb, pinfo, subtree, false)
  else
    return 0
  end
  return tvb:len()
end

local udp_port = DissectorTable.get("udp.port")
for _, port in ipairs({ COMMAND_PORT, REPLY_PORT, CONFIG_PORT, SCAN_PORT, CONFIG_TOOL_PORT }) do
  udp_port:add(port, corvane)
end
