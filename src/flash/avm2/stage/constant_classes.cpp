// The classes of named string constants scripts pass to the display and text API
// (GradientType.LINEAR, BlendMode.ADD, StageAlign.TOP_LEFT ...).
#include "flash/avm2/lib/lib_util.h"
#include "flash/avm2/stage/constant_members.h"

namespace flash::avm2 {

// Each Const member pairs a script-visible name with a value function, Text<Val>, which builds the
// string through lib::Ascii on every read. Each class goes to the registry as a final class
// holding only these members, through Constants.
AVM2_NATIVES(constant_classes) {
    // The values are not always the names lowercased. LINEAR_RGB reads "linearRGB", for example,
    // so a new member must spell out its value and not derive it from the name.
    registry.Add(Constants("flash.display::GradientType", {Const<"LINEAR", "linear">(), Const<"RADIAL", "radial">()}));
    registry.Add(Constants("flash.display::SpreadMethod",
                           {Const<"PAD", "pad">(), Const<"REFLECT", "reflect">(), Const<"REPEAT", "repeat">()}));
    registry.Add(Constants("flash.display::InterpolationMethod",
                           {Const<"RGB", "rgb">(), Const<"LINEAR_RGB", "linearRGB">()}));
    // Fifteen members, listed alphabetically, with every value lowercase and written as one word:
    // HARDLIGHT reads "hardlight".
    registry.Add(Constants("flash.display::BlendMode",
                           {Const<"ADD", "add">(), Const<"ALPHA", "alpha">(), Const<"DARKEN", "darken">(),
                            Const<"DIFFERENCE", "difference">(), Const<"ERASE", "erase">(),
                            Const<"HARDLIGHT", "hardlight">(), Const<"INVERT", "invert">(), Const<"LAYER", "layer">(),
                            Const<"LIGHTEN", "lighten">(), Const<"MULTIPLY", "multiply">(), Const<"NORMAL", "normal">(),
                            Const<"OVERLAY", "overlay">(), Const<"SCREEN", "screen">(), Const<"SHADER", "shader">(),
                            Const<"SUBTRACT", "subtract">()}));
    // ROUND recurs in JointStyle below with the same value. Each class owns its members, so equal
    // names and values in separate classes do not collide.
    registry.Add(Constants("flash.display::CapsStyle",
                           {Const<"NONE", "none">(), Const<"ROUND", "round">(), Const<"SQUARE", "square">()}));
    registry.Add(Constants("flash.display::JointStyle",
                           {Const<"BEVEL", "bevel">(), Const<"MITER", "miter">(), Const<"ROUND", "round">()}));
    // LineScaleMode shares "none" and "normal" with other classes. Comparing against these strings
    // cannot tell which class a value came from.
    registry.Add(Constants("flash.display::LineScaleMode",
                           {Const<"HORIZONTAL", "horizontal">(), Const<"NONE", "none">(), Const<"NORMAL", "normal">(),
                            Const<"VERTICAL", "vertical">()}));
    // PixelSnapping.AUTO gives "auto", the same text BitmapObject's pixelSnapping holds until a
    // script sets it.
    registry.Add(Constants("flash.display::PixelSnapping",
                           {Const<"NEVER", "never">(), Const<"ALWAYS", "always">(), Const<"AUTO", "auto">()}));
    // The last four values begin with digits ("8x8", "16x16linear"), so their names and values
    // differ entirely. Scripts compare the value, never the member name.
    registry.Add(Constants("flash.display::StageQuality",
                           {Const<"LOW", "low">(), Const<"MEDIUM", "medium">(), Const<"HIGH", "high">(),
                            Const<"BEST", "best">(), Const<"HIGH_8X8", "8x8">(),
                            Const<"HIGH_8X8_LINEAR", "8x8linear">(), Const<"HIGH_16X16", "16x16">(),
                            Const<"HIGH_16X16_LINEAR", "16x16linear">()}));
    // StageAlign values are one- or two-letter codes. BOTTOM_LEFT is "BL", not "bottomLeft". No
    // member reads as the empty string that the Stage's align property starts with.
    registry.Add(Constants("flash.display::StageAlign",
                           {Const<"BOTTOM", "B">(), Const<"BOTTOM_LEFT", "BL">(), Const<"BOTTOM_RIGHT", "BR">(),
                            Const<"LEFT", "L">(), Const<"RIGHT", "R">(), Const<"TOP", "T">(), Const<"TOP_LEFT", "TL">(),
                            Const<"TOP_RIGHT", "TR">()}));
    // The scale modes are camelCase. The Stage's scaleMode starts as "showAll", which matches
    // SHOW_ALL here.
    registry.Add(Constants("flash.display::StageScaleMode",
                           {Const<"EXACT_FIT", "exactFit">(), Const<"NO_BORDER", "noBorder">(),
                            Const<"NO_SCALE", "noScale">(), Const<"SHOW_ALL", "showAll">()}));
    // StageDisplayState.NORMAL has the same "normal" text the Stage's displayState variable starts
    // with.
    registry.Add(Constants("flash.display::StageDisplayState",
                           {Const<"FULL_SCREEN", "fullScreen">(),
                            Const<"FULL_SCREEN_INTERACTIVE", "fullScreenInteractive">(), Const<"NORMAL", "normal">()}));
    // TextFieldAutoSize and TextFormatAlign share "center", "left" and "right". The two lists
    // still differ, since only TextFormatAlign has "end", "justify" and "start".
    registry.Add(Constants("flash.text::TextFieldAutoSize", {Const<"CENTER", "center">(), Const<"LEFT", "left">(),
                                                            Const<"NONE", "none">(), Const<"RIGHT", "right">()}));
    registry.Add(Constants("flash.text::TextFieldType", {Const<"DYNAMIC", "dynamic">(), Const<"INPUT", "input">()}));
    registry.Add(Constants("flash.text::TextFormatAlign",
                           {Const<"CENTER", "center">(), Const<"END", "end">(), Const<"JUSTIFY", "justify">(),
                            Const<"LEFT", "left">(), Const<"RIGHT", "right">(), Const<"START", "start">()}));
    registry.Add(Constants("flash.text::AntiAliasType", {Const<"ADVANCED", "advanced">(), Const<"NORMAL", "normal">()}));
    registry.Add(Constants("flash.text::GridFitType",
                           {Const<"NONE", "none">(), Const<"PIXEL", "pixel">(), Const<"SUBPIXEL", "subpixel">()}));
    // UIntConst members hold numbers rather than strings, and Returns marks them "uint" so
    // reflection reports that type.
    registry.Add(Constants("flash.display::ActionScriptVersion", {UIntConst<"ACTIONSCRIPT2", 2>(), UIntConst<"ACTIONSCRIPT3", 3>()}));
    // Twelve members, FLASH1 through FLASH12, each holding the number in its own name.
    registry.Add(Constants("flash.display::SWFVersion",
                           {UIntConst<"FLASH1", 1>(), UIntConst<"FLASH2", 2>(), UIntConst<"FLASH3", 3>(),
                            UIntConst<"FLASH4", 4>(), UIntConst<"FLASH5", 5>(), UIntConst<"FLASH6", 6>(),
                            UIntConst<"FLASH7", 7>(), UIntConst<"FLASH8", 8>(), UIntConst<"FLASH9", 9>(),
                            UIntConst<"FLASH10", 10>(), UIntConst<"FLASH11", 11>(), UIntConst<"FLASH12", 12>()}));
    // GraphicsPathWinding and TriangleCulling are the only classes here wrapped in Since with 10.
    // All the others are registered without it.
    registry.Add(Since(Constants("flash.display::GraphicsPathWinding",
                           {Const<"EVEN_ODD", "evenOdd">(), Const<"NON_ZERO", "nonZero">()}), 10));
    registry.Add(Since(Constants("flash.display::TriangleCulling",
                           {Const<"NEGATIVE", "negative">(), Const<"NONE", "none">(), Const<"POSITIVE", "positive">()}), 10));
    // BitmapFilterType and DisplacementMapFilterMode sit in flash.filters, not flash.display. The
    // package part of the qname before "::" must match where scripts look for the class.
    registry.Add(Constants("flash.filters::BitmapFilterType",
                           {Const<"FULL", "full">(), Const<"INNER", "inner">(), Const<"OUTER", "outer">()}));
    registry.Add(Constants("flash.filters::DisplacementMapFilterMode",
                           {Const<"CLAMP", "clamp">(), Const<"COLOR", "color">(), Const<"IGNORE", "ignore">(),
                            Const<"WRAP", "wrap">()}));
    // The text-engine classes from here to TabAlignment all sit in flash.text.engine, and each
    // value is the camelCase form of its name.
    registry.Add(Constants("flash.text.engine::TextLineValidity",
                           {Const<"INVALID", "invalid">(), Const<"POSSIBLY_INVALID", "possiblyInvalid">(),
                            Const<"STATIC", "static">(), Const<"VALID", "valid">()}));
    registry.Add(Constants("flash.text.engine::TextLineCreationResult",
                           {Const<"COMPLETE", "complete">(), Const<"EMERGENCY", "emergency">(),
                            Const<"INSUFFICIENT_WIDTH", "insufficientWidth">(), Const<"SUCCESS", "success">()}));
    registry.Add(Constants("flash.text.engine::FontLookup",
                           {Const<"DEVICE", "device">(), Const<"EMBEDDED_CFF", "embeddedCFF">()}));
    registry.Add(Constants("flash.text.engine::FontWeight", {Const<"BOLD", "bold">(), Const<"NORMAL", "normal">()}));
    registry.Add(Constants("flash.text.engine::FontPosture", {Const<"ITALIC", "italic">(), Const<"NORMAL", "normal">()}));
    registry.Add(Constants("flash.text.engine::RenderingMode", {Const<"CFF", "cff">(), Const<"NORMAL", "normal">()}));
    registry.Add(Constants("flash.text.engine::CFFHinting",
                           {Const<"HORIZONTAL_STEM", "horizontalStem">(), Const<"NONE", "none">()}));
    // TextBaseline has seven members. Three ideographic baselines hold camelCase values such as
    // "ideographicTop".
    registry.Add(Constants("flash.text.engine::TextBaseline",
                           {Const<"ASCENT", "ascent">(), Const<"DESCENT", "descent">(),
                            Const<"IDEOGRAPHIC_BOTTOM", "ideographicBottom">(),
                            Const<"IDEOGRAPHIC_CENTER", "ideographicCenter">(),
                            Const<"IDEOGRAPHIC_TOP", "ideographicTop">(), Const<"ROMAN", "roman">(),
                            Const<"USE_DOMINANT_BASELINE", "useDominantBaseline">()}));
    registry.Add(Constants("flash.text.engine::Kerning",
                           {Const<"AUTO", "auto">(), Const<"OFF", "off">(), Const<"ON", "on">()}));
    // BreakOpportunity keeps "all" and "any" as separate values, so neither can stand in for the
    // other.
    registry.Add(Constants("flash.text.engine::BreakOpportunity",
                           {Const<"ALL", "all">(), Const<"ANY", "any">(), Const<"AUTO", "auto">(),
                            Const<"NONE", "none">()}));
    registry.Add(Constants("flash.text.engine::DigitCase",
                           {Const<"DEFAULT", "default">(), Const<"LINING", "lining">(),
                            Const<"OLD_STYLE", "oldStyle">()}));
    registry.Add(Constants("flash.text.engine::DigitWidth",
                           {Const<"DEFAULT", "default">(), Const<"PROPORTIONAL", "proportional">(),
                            Const<"TABULAR", "tabular">()}));
    registry.Add(Constants("flash.text.engine::LigatureLevel",
                           {Const<"COMMON", "common">(), Const<"EXOTIC", "exotic">(), Const<"MINIMUM", "minimum">(),
                            Const<"NONE", "none">(), Const<"UNCOMMON", "uncommon">()}));
    registry.Add(Constants("flash.text.engine::TextRotation",
                           {Const<"AUTO", "auto">(), Const<"ROTATE_0", "rotate0">(), Const<"ROTATE_180", "rotate180">(),
                            Const<"ROTATE_270", "rotate270">(), Const<"ROTATE_90", "rotate90">()}));
    // TypographicCase mixes single words ("caps", "title") with camelCase ones
    // ("capsAndSmallCaps", "smallCaps").
    registry.Add(Constants("flash.text.engine::TypographicCase",
                           {Const<"CAPS", "caps">(), Const<"CAPS_AND_SMALL_CAPS", "capsAndSmallCaps">(),
                            Const<"DEFAULT", "default">(), Const<"LOWERCASE", "lowercase">(),
                            Const<"SMALL_CAPS", "smallCaps">(), Const<"TITLE", "title">(),
                            Const<"UPPERCASE", "uppercase">()}));
    registry.Add(Constants("flash.text.engine::TabAlignment",
                           {Const<"CENTER", "center">(), Const<"DECIMAL", "decimal">(), Const<"END", "end">(),
                            Const<"START", "start">()}));
    // Endian's two values are "bigEndian" and "littleEndian", spelled in full.
    registry.Add(Constants("flash.utils::Endian",
                           {Const<"BIG_ENDIAN", "bigEndian">(), Const<"LITTLE_ENDIAN", "littleEndian">()}));
    // CertificateStatus has nine members, each value being the camelCase form of its name.
    registry.Add(Constants("flash.security::CertificateStatus",
                           {Const<"EXPIRED", "expired">(), Const<"INVALID", "invalid">(),
                            Const<"INVALID_CHAIN", "invalidChain">(), Const<"NOT_YET_VALID", "notYetValid">(),
                            Const<"PRINCIPAL_MISMATCH", "principalMismatch">(), Const<"REVOKED", "revoked">(),
                            Const<"TRUSTED", "trusted">(), Const<"UNKNOWN", "unknown">(),
                            Const<"UNTRUSTED_SIGNERS", "untrustedSigners">()}));
}

}  // namespace flash::avm2
