// flash.ui.Keyboard: the key codes scripts compare KeyboardEvent.keyCode with, and the
// state of a keyboard the conversion does not have (no lock keys down, no virtual keyboard).
#include "flash/avm2/lib/lib_util.h"
#include "flash/avm2/stage/constant_members.h"

namespace flash::avm2 {

namespace {

using namespace lib;

// Takes the getter and method signature, so this one function serves the three static getters and
// isAccessible below; it ignores its arguments and always returns false.
Value False(Machine&, const Value&, Args) { return Value::Bool(false); }

}  // namespace

AVM2_NATIVES(keyboard_class) {
    // Constants builds the class from these unsigned constants, listed by name in alphabetical
    // order rather than by code. Letters run 65 to 90 in order and the top-row digits 48 to 57, so
    // keyCode - Keyboard.A gives a letter's place in the alphabet and keyCode - Keyboard.NUMBER_0
    // a digit's value. Keypad digits run 96 to 105, so keyCode - Keyboard.NUMPAD_0 works the same
    // way, and F1 to F15 run 112 to 126, so keyCode - Keyboard.F1 + 1 gives the function key's
    // number.
    NativeClass k = Constants("flash.ui::Keyboard", {
        UIntConst<"A", 65>(),
        UIntConst<"ALTERNATE", 18>(),
        UIntConst<"B", 66>(),
        UIntConst<"BACKQUOTE", 192>(),
        UIntConst<"BACKSLASH", 220>(),
        UIntConst<"BACKSPACE", 8>(),
        UIntConst<"C", 67>(),
        UIntConst<"CAPS_LOCK", 20>(),
        UIntConst<"COMMA", 188>(),
        UIntConst<"COMMAND", 15>(),
        UIntConst<"CONTROL", 17>(),
        UIntConst<"D", 68>(),
        UIntConst<"DELETE", 46>(),
        UIntConst<"DOWN", 40>(),
        UIntConst<"E", 69>(),
        UIntConst<"END", 35>(),
        UIntConst<"ENTER", 13>(),
        UIntConst<"EQUAL", 187>(),
        UIntConst<"ESCAPE", 27>(),
        UIntConst<"F", 70>(),
        UIntConst<"F1", 112>(),
        UIntConst<"F10", 121>(),
        UIntConst<"F11", 122>(),
        UIntConst<"F12", 123>(),
        UIntConst<"F13", 124>(),
        UIntConst<"F14", 125>(),
        UIntConst<"F15", 126>(),
        UIntConst<"F2", 113>(),
        UIntConst<"F3", 114>(),
        UIntConst<"F4", 115>(),
        UIntConst<"F5", 116>(),
        UIntConst<"F6", 117>(),
        UIntConst<"F7", 118>(),
        UIntConst<"F8", 119>(),
        UIntConst<"F9", 120>(),
        UIntConst<"G", 71>(),
        UIntConst<"H", 72>(),
        UIntConst<"HOME", 36>(),
        UIntConst<"I", 73>(),
        UIntConst<"INSERT", 45>(),
        UIntConst<"J", 74>(),
        UIntConst<"K", 75>(),
        UIntConst<"L", 76>(),
        UIntConst<"LEFT", 37>(),
        UIntConst<"LEFTBRACKET", 219>(),
        UIntConst<"M", 77>(),
        UIntConst<"MINUS", 189>(),
        UIntConst<"N", 78>(),
        UIntConst<"NUMBER_0", 48>(),
        UIntConst<"NUMBER_1", 49>(),
        UIntConst<"NUMBER_2", 50>(),
        UIntConst<"NUMBER_3", 51>(),
        UIntConst<"NUMBER_4", 52>(),
        UIntConst<"NUMBER_5", 53>(),
        UIntConst<"NUMBER_6", 54>(),
        UIntConst<"NUMBER_7", 55>(),
        UIntConst<"NUMBER_8", 56>(),
        UIntConst<"NUMBER_9", 57>(),
        UIntConst<"NUMPAD", 21>(),
        UIntConst<"NUMPAD_0", 96>(),
        UIntConst<"NUMPAD_1", 97>(),
        UIntConst<"NUMPAD_2", 98>(),
        UIntConst<"NUMPAD_3", 99>(),
        UIntConst<"NUMPAD_4", 100>(),
        UIntConst<"NUMPAD_5", 101>(),
        UIntConst<"NUMPAD_6", 102>(),
        UIntConst<"NUMPAD_7", 103>(),
        UIntConst<"NUMPAD_8", 104>(),
        UIntConst<"NUMPAD_9", 105>(),
        UIntConst<"NUMPAD_ADD", 107>(),
        UIntConst<"NUMPAD_DECIMAL", 110>(),
        UIntConst<"NUMPAD_DIVIDE", 111>(),
        UIntConst<"NUMPAD_ENTER", 108>(),
        UIntConst<"NUMPAD_MULTIPLY", 106>(),
        UIntConst<"NUMPAD_SUBTRACT", 109>(),
        UIntConst<"O", 79>(),
        UIntConst<"P", 80>(),
        UIntConst<"PAGE_DOWN", 34>(),
        UIntConst<"PAGE_UP", 33>(),
        UIntConst<"PERIOD", 190>(),
        UIntConst<"Q", 81>(),
        UIntConst<"QUOTE", 222>(),
        UIntConst<"R", 82>(),
        UIntConst<"RIGHT", 39>(),
        UIntConst<"RIGHTBRACKET", 221>(),
        UIntConst<"S", 83>(),
        UIntConst<"SEMICOLON", 186>(),
        UIntConst<"SHIFT", 16>(),
        UIntConst<"SLASH", 191>(),
        UIntConst<"SPACE", 32>(),
        UIntConst<"T", 84>(),
        UIntConst<"TAB", 9>(),
        UIntConst<"U", 85>(),
        UIntConst<"UP", 38>(),
        UIntConst<"V", 86>(),
        UIntConst<"W", 87>(),
        UIntConst<"X", 88>(),
        UIntConst<"Y", 89>(),
        UIntConst<"Z", 90>()});
    // Or-ing keeps whatever flags Constants set and adds abstract.
    k.flags |= kAbstract;
    // These members are added after the constants and all report false: no lock key is ever seen
    // down and no virtual keyboard is present.
    k.members.push_back(Returns(Getter("capsLock", False, kStatic), "Boolean"));
    k.members.push_back(Returns(Getter("numLock", False, kStatic), "Boolean"));
    k.members.push_back(Returns(Getter("hasVirtualKeyboard", False, kStatic), "Boolean"));
    // isAccessible is a static method taking no arguments and declared to return Boolean; it too
    // always returns false.
    k.members.push_back(Declared(Method("isAccessible", False, 0, kStatic), "Boolean", ""));
    // Registered with the constants and the four added members together.
    registry.Add(std::move(k));
}

}  // namespace flash::avm2
