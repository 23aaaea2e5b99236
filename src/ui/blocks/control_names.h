// The control-name prefixes of blocks, strips and legends, shared by the window and its
// tests: a control's objectName is its prefix followed by the position or zone number;
// the reduced block's twins carry "_2" in front of the prefix.
#pragma once

#include <QString>

namespace corvane::ui {

// What the operator touched, forwarded with the position (or zone number) it belongs to.
enum class Control {
  // Model through SoloB are forwarded by block widgets together with the block's position.
  // ReducedBlock's constructor shown here forwards only MuteA and MuteB.
  Model,
  Name,
  Power,
  PowerPicture,
  OnLine,
  Lock,
  MuteA,
  MuteB,
  SoloA,
  SoloB,
  FaderA,
  FaderB,
  // The enumerators are only tags. Whatever emits a signal picks the tag, so a Control value and a
  // prefix with the same name are linked only by the code that builds and connects that widget.
  AdjustThresholds,
  HideThresholds,
  // ThresholdPanel emits these six. The arrows arrive through its stepped signal with the arrow
  // pair's value, and AutoA and AutoB through clicked; neither signal carries the block's
  // position.
  MaxArrowA,
  MinArrowA,
  MaxArrowB,
  MinArrowB,
  AutoA,
  AutoB,
  // ZoneStrip emits ZoneName, ZoneOn, ZoneOff, ZoneMute and ZoneSolo as clicks with its zone
  // number. ZoneFader goes out through faderTouched together with a FaderEvent.
  ZoneName,
  ZoneOn,
  ZoneOff,
  ZoneMute,
  ZoneSolo,
  ZoneFader,
  // MasterStrip emits these three as clicks, always with the number 0.
  MasterOn,
  MasterOff,
  MasterMute,
  // LegendColumn emits LegendQuantity and LegendScale as clicks and LegendSignal through stepped.
  // Only a complete (not reduced) column builds those controls, so a reduced column never emits
  // them.
  LegendQuantity,
  LegendScale,
  LegendSignal,
};

// How a fader was touched: pressed, moved to a position, let go at a position.
enum class FaderEvent { Pressed, Moved, Released };

namespace prefix {
// Control block (complete view).
inline const QString Block = QStringLiteral("BloqueControl_");
// Every numbered prefix ends in an underscore because controlName appends the number with no
// separator: controlName(prefix::FaderA, 7) gives "Fader_A_7".
inline const QString UpperPanel = QStringLiteral("Panel_Superior_");
inline const QString LowerPanel = QStringLiteral("Panel_Inferior_");
inline const QString Model = QStringLiteral("Panel_Modelo_");
inline const QString Name = QStringLiteral("Panel_ID_");
inline const QString StandBy = QStringLiteral("Led_StBy_");
inline const QString Power = QStringLiteral("B_ON_");
inline const QString PowerPicture = QStringLiteral("Imagen_ON_");
inline const QString OnLine = QStringLiteral("B_OnLine_");
inline const QString OnLineLight = QStringLiteral("Led_OnLine_");
// ChannelA and ChannelB are the two channel panels of a block; every A/B pair below follows the
// same split.
inline const QString ChannelA = QStringLiteral("Panel_ID1_");
inline const QString ChannelB = QStringLiteral("Panel_ID2_");
inline const QString TempA = QStringLiteral("Led_Temp_A_");
inline const QString TempB = QStringLiteral("Led_Temp_B_");
inline const QString FaultA = QStringLiteral("Led_Fault_A_");
inline const QString FaultB = QStringLiteral("Led_Fault_B_");
inline const QString ClipA = QStringLiteral("Led_Clip_A_");
inline const QString ClipB = QStringLiteral("Led_Clip_B_");
inline const QString MeterA = QStringLiteral("VumA_");
inline const QString MeterB = QStringLiteral("VumB_");
inline const QString MeterTop = QStringLiteral("Valor_Vum_Max_");
inline const QString MeterBottom = QStringLiteral("Valor_Vum_Min_");
inline const QString LoadA = QStringLiteral("Panel_Z_A_");
inline const QString LoadB = QStringLiteral("Panel_Z_B_");
inline const QString AdjustThresholds = QStringLiteral("B_Ajus_Umb_Z_");
inline const QString HideThresholds = QStringLiteral("B_Ocu_Umb_Z_");
inline const QString GainA = QStringLiteral("Panel_G_A_");
inline const QString GainB = QStringLiteral("Panel_G_B_");
inline const QString KnobA = QStringLiteral("Pote_Caratula_A_");
inline const QString KnobB = QStringLiteral("Pote_Caratula_B_");
inline const QString DialA = QStringLiteral("Valor_Pote_A_");
inline const QString DialB = QStringLiteral("Valor_Pote_B_");
inline const QString AttenuationA = QStringLiteral("Edit_dB_A_");
inline const QString AttenuationB = QStringLiteral("Edit_dB_B_");
inline const QString FaderA = QStringLiteral("Fader_A_");
inline const QString FaderB = QStringLiteral("Fader_B_");
inline const QString Lock = QStringLiteral("B_Lock_");
inline const QString SignalA = QStringLiteral("Led_Signal_A_");
inline const QString SignalB = QStringLiteral("Led_Signal_B_");
inline const QString MuteA = QStringLiteral("B_Mute_A_");
inline const QString MuteB = QStringLiteral("B_Mute_B_");
inline const QString SoloA = QStringLiteral("B_Solo_A_");
inline const QString SoloB = QStringLiteral("B_Solo_B_");

// Threshold panel.
inline const QString ThresholdPanel = QStringLiteral("Panel_Umb_Z_");
// ThresholdPanel suffixes these with the block's position. Each column takes the A or B variant
// according to the column being built.
inline const QString MaxTextA = QStringLiteral("Texto_Z_Max_A_");
inline const QString MaxTextB = QStringLiteral("Texto_Z_Max_B_");
inline const QString MinTextA = QStringLiteral("Texto_Z_Min_A_");
inline const QString MinTextB = QStringLiteral("Texto_Z_Min_B_");
inline const QString MaxArrowA = QStringLiteral("Flechas_Max_Z_A_");
inline const QString MaxArrowB = QStringLiteral("Flechas_Max_Z_B_");
inline const QString MinArrowA = QStringLiteral("Flechas_Min_Z_A_");
inline const QString MinArrowB = QStringLiteral("Flechas_Min_Z_B_");
inline const QString AutoA = QStringLiteral("B_Auto_Umb_Z_A_");
inline const QString AutoB = QStringLiteral("B_Auto_Umb_Z_B_");

// Zone strip (suffix: the zone number).
inline const QString ZoneStrip = QStringLiteral("Panel_Grupo_");
// ZoneStrip names itself and every child with controlName(prefix, zone). ZoneHeader,
// ZoneFaderPanel and ZoneLights name container widgets, and the rest name the controls inside
// them.
inline const QString ZoneHeader = QStringLiteral("Cuadro1_Grupo_");
inline const QString ZoneName = QStringLiteral("Cuadro2_Grupo_");
inline const QString ZoneFaderPanel = QStringLiteral("Panel_Fader_Grupo_");
inline const QString ZoneOn = QStringLiteral("On_Grupo_");
inline const QString ZoneOff = QStringLiteral("Off_Grupo_");
inline const QString ZoneFader = QStringLiteral("Fader_Grupo_");
inline const QString ZoneFaderValue = QStringLiteral("Valor_Fader_Grupo_");
inline const QString ZoneMute = QStringLiteral("Mute_Grupo_");
inline const QString ZoneSolo = QStringLiteral("Solo_Grupo_");
inline const QString ZoneLights = QStringLiteral("Panel_Leds_Grupo_");
// The four light prefixes are created in this order, which matches the Off, ATT, Z, Prot captions
// painted beside them.
inline const QString ZoneOffLight = QStringLiteral("Led_Off_Grupo_");
inline const QString ZoneAttLight = QStringLiteral("Led_No_Grupo_");
inline const QString ZoneLoadLight = QStringLiteral("Led_Z_Grupo_");
inline const QString ZoneProtLight = QStringLiteral("Led_F_Grupo_");

// Meter legend column of a zone page (suffix: the zone number).
inline const QString LegendColumn = QStringLiteral("Leyenda_Vum_");
// A reduced legend column puts prefix::Reduced in front of these names and builds only
// LegendSignal. Its second signal panel takes the LegendSignal name with "_Abajo" appended.
inline const QString LegendQuantity = QStringLiteral("Boton_Vum_");
inline const QString LegendUnit = QStringLiteral("Label_Unidad_Vum_");
inline const QString LegendScaleButton = QStringLiteral("Boton_Escala_");
inline const QString LegendScale = QStringLiteral("Label_Escala_");
inline const QString LegendSignalArrows = QStringLiteral("Flechas_Signal_");
inline const QString LegendSignal = QStringLiteral("Label_Signal_");

// Reduced-view twins.
inline const QString Reduced = QStringLiteral("_2");
}  // namespace prefix

// The master strip's controls carry no number.
namespace master_name {
// MasterStrip uses these names exactly as written, with no number appended.
inline const QString Strip = QStringLiteral("Panel_Master");
inline const QString On = QStringLiteral("BotonON_Master");
inline const QString Off = QStringLiteral("BotonOFF_Master");
inline const QString Mute = QStringLiteral("Mute_Master");
inline const QString OffLight = QStringLiteral("Led_OFF_Master");
inline const QString AttLight = QStringLiteral("Led_ATT_Master");
inline const QString LoadLight = QStringLiteral("Led_Z_Master");
inline const QString ProtLight = QStringLiteral("Led_PROT_Master");
}  // namespace master_name

// Plain concatenation: controlName(prefix::ZoneOn, 3) is "On_Grupo_3", and a negative number keeps
// its minus sign.
inline QString controlName(const QString& prefix, int number) { return prefix + QString::number(number); }
// The twin marker goes in front, not at the end: reducedName(prefix::MuteA, 4) is "_2B_Mute_A_4".
// LegendColumn builds the same form by hand.
inline QString reducedName(const QString& prefix, int number) {
  return prefix::Reduced + prefix + QString::number(number);
}

}  // namespace corvane::ui
