#pragma once
// The player's own objects and functions scripts find ready: Object, Function, Array,
// String, Number, Boolean, Math, Date, MovieClip, Color, XML, the global functions, and quiet
// stand-ins for what needs a user, a network or sound (Key, Mouse, Sound, ...).
#include "flash/avm1/action_interpreter.h"

namespace flash {

// Fills a fresh script state: the global object and every prototype.
void InstallBuiltins(ActionInterpreter& vm);

namespace builtins {

// Helpers the installers share.
// minVersion: the movie version from which scripts see the method (older movies do not).
void Method(ActionInterpreter& vm, ObjectId holder, const char* name, NativeFunction fn, int minVersion = 0);
void Constant(ActionInterpreter& vm, ObjectId holder, const char* name, const Value& value);
// A constructor named name on holder (the global object when 0), with prototype proto
// (made when 0).
ObjectId Class(ActionInterpreter& vm, const char* name, NativeFunction constructor, ObjectId proto,
               ObjectId holder = 0);
// The package object flash.<name>, made with flash itself when missing.
ObjectId FlashPackage(ActionInterpreter& vm, const char* name);
// The object behind this: an object, or a clip's script object.
ObjectId SelfObject(ActionInterpreter& vm, const Value& self);
int64_t IntArg(ActionInterpreter& vm, NativeCall& call, size_t i, int64_t fallback);
// The character a linkage name exports; names match regardless of case when none matches exactly.
std::optional<uint16_t> ExportedCharacter(ActionInterpreter& vm, const std::string& linkage);
// The tab index accessor of clips and buttons on their prototype, with its flags.
void InstallTabIndex(ActionInterpreter& vm, ObjectId proto, uint16_t flags);
// A copy of a placed object beside it at a script depth (duplicateMovieClip, and the action
// that copies fields as well as clips); undefined when none is made.
Value Duplicate(ActionInterpreter& vm, const Value& self, const std::string& name, const Value& depth,
                const Value& init);

void InstallArray(ActionInterpreter& vm);
void InstallStringNumberBoolean(ActionInterpreter& vm);
void InstallMathDate(ActionInterpreter& vm);
void InstallMovieClip(ActionInterpreter& vm);
void InstallDrawing(ActionInterpreter& vm);
void InstallTextField(ActionInterpreter& vm);
void InstallStandIns(ActionInterpreter& vm);
void InstallTextSnapshot(ActionInterpreter& vm);
void InstallInput(ActionInterpreter& vm);
void InstallFilters(ActionInterpreter& vm);
void InstallBroadcaster(ActionInterpreter& vm);
void InstallSound(ActionInterpreter& vm);
void InstallXml(ActionInterpreter& vm);

// AsBroadcaster.initialize: an empty _listeners list and, with methods, AsBroadcaster's
// addListener, removeListener and broadcastMessage on target.
void InitializeBroadcaster(ActionInterpreter& vm, const Value& target, bool methods = true);
void InstallBitmapData(ActionInterpreter& vm);
// Point, Rectangle, Matrix, ColorTransform and Transform into the flash.geom package object.
void InstallGeom(ActionInterpreter& vm, ObjectId geom);
// A clip's transform property: a new flash.geom.Transform of it, and setting it from one.
Value TransformOfClip(ActionInterpreter& vm, const Value& clip);
void SetTransformOfClip(ActionInterpreter& vm, const Value& clip, const Value& transform);
// A flash.geom.Matrix or ColorTransform's fields as numbers, and back.
Matrix MatrixFromScript(ActionInterpreter& vm, const Value& object);
ColorTransform ColorTransformFields(ActionInterpreter& vm, const Value& object);
void SetColorTransformFields(ActionInterpreter& vm, const Value& object, const ColorTransform& t);

// A clip's filters as new flash.filters objects, and filter objects (an array of them)
// as records; what is not a filter object is left out.
Value FiltersToScript(ActionInterpreter& vm, const std::vector<FilterRecord>& filters);
std::vector<FilterRecord> FiltersFromScript(ActionInterpreter& vm, const Value& list);
// One filter object as a record; none when it is not a filter object.
std::optional<FilterRecord> FilterFromScript(ActionInterpreter& vm, const Value& filter);

}  // namespace builtins
}  // namespace flash
