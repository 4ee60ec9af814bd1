// Sound, SoundChannel and SoundMixer. The player makes no sound: an embedded sound tells
// its size and length from its DefineSound, play gives a channel that stays silent, and a
// sound named by a URL is never fetched.
#include "flash/avm2/lib/lib_util.h"
#include "flash/avm2/stage/stage_binding.h"

namespace flash::avm2 {

namespace {

using namespace lib;

// A Sound script object. It extends the event dispatcher so scripts can listen on it, and adds
// only the embedded sound found when it is constructed.
class SoundObject final : public EventDispatcherObject {
public:
    using EventDispatcherObject::EventDispatcherObject;
    // Points into the movie's sound table and is set only by Construct. When it stays null, bytes
    // and length read 0 and play returns a channel for any start.
    const SoundInfo* embedded = nullptr;
    // Milliseconds from samples over rate. For example, 88200 samples at a Rate() of 44100 give 2
    // * 1000 = 2000 ms. Without an embedded sound the length is 0.
    double Length() const { return embedded ? embedded->sampleCount / embedded->Rate() * 1000 : 0; }
};

// Sound needs its own allocator so that instances carry the embedded field. SoundChannel uses the
// plain dispatcher allocator below.
Object* AllocateSound(Machine& m, ClassObject* cls) { return new SoundObject(m, cls->instanceTraits(), cls->prototype()); }
Object* AllocateDispatcher(Machine& m, ClassObject* cls) {
    return new EventDispatcherObject(m, cls->instanceTraits(), cls->prototype());
}

// Resolves self as a SoundObject through Machine::This, passing the class name it reports under.
SoundObject* Self(Machine& m, const Value& self) { return m.This<SoundObject>(self, "flash.media::Sound"); }

Value Construct(Machine& m, const Value& self, Args) {
    SoundObject* s = Self(m, self);
    // A class linked to a DefineSound (or made from one that is) holds that sound.
    StageBinding& b = StageBinding::Of(m);
    // Walks from the instance's class up through its bases. The loop stops at the first class
    // whose linked character id is found in the movie's sounds, so a subclass of a linked class
    // gets its base's sound. An id that is missing from the table lets the walk go on to the base.
    for (ClassObject* c = s->classObject(); c && !s->embedded; c = c->base())
        if (uint16_t id = b.LinkedCharacterOf(c)) {
            auto it = b.movie().sounds.find(id);
            if (it != b.movie().sounds.end()) s->embedded = &it->second;
        }
    return Value();
}

// Serves both bytesLoaded and bytesTotal. Both equal the DefineSound's data size, or 0, so an
// embedded sound reads as fully loaded.
Value Bytes(Machine& m, const Value& self, Args) {
    SoundObject* s = Self(m, self);
    return Value::Int(s->embedded ? static_cast<int32_t>(s->embedded->dataBytes) : 0);
}

Value Length(Machine& m, const Value& self, Args) { return Value::Number(Self(m, self)->Length()); }

// Channels carry no state of their own, and every successful play makes a fresh one.
Value NewChannel(Machine& m) {
    ClassObject* cls = m.FindClass(std::string_view("flash.media::SoundChannel"));
    return Value::Obj(m.Allocate(cls).get());
}

Value Play(Machine& m, const Value& self, Args args) {
    SoundObject* s = Self(m, self);
    // Starting past the end gives no channel.
    double start = args.size() > 0 ? m.ToNumber(args[0]) : 0;
    // The check runs only for embedded sounds. A start of 1500 on a 1000 ms sound gives null,
    // while 1000 still gives a channel. A NaN start fails the comparison and also gets a channel.
    if (s->embedded && start > s->Length()) return Value::Null();
    return NewChannel(m);
}

Value Nothing(Machine&, const Value&, Args) { return Value(); }
Value ZeroNumber(Machine&, const Value&, Args) { return Value::Number(0); }
Value FalseValue(Machine&) { return Value::Bool(false); }
// SoundMixer.bufferTime reads 5, and its registration gives it no setter.
Value BufferTime(Machine&) { return Value::Int(5); }

// Each read of soundTransform constructs a new, argument-less SoundTransform, and the setter is
// Nothing. Settings made on the returned object therefore do not persist.
Value ChannelTransform(Machine& m, const Value&, Args) {
    return m.Construct(Value::Obj(m.FindClass(std::string_view("flash.media::SoundTransform"))), Args());
}

}  // namespace

AVM2_NATIVES(sound_classes) {
    NativeClass s;
    s.qname = "flash.media::Sound";
    s.base = "flash.events::EventDispatcher";
    s.alloc = AllocateSound;
    s.construct = Construct;
    s.length = 2;
    s.members = {
        Getter("bytesLoaded", Bytes),
        Getter("bytesTotal", Bytes),
        Getter("length", Length),
        Getter("isBuffering", [](Machine&, const Value&, Args) { return Value::Bool(false); }),
        Getter("isURLInaccessible", [](Machine&, const Value&, Args) { return Value::Bool(false); }),
        Getter("url", [](Machine&, const Value&, Args) { return Value::Null(); }),
        Getter("id3", [](Machine& m, const Value&, Args) {
            // Every read constructs a fresh, empty ID3Info. The class is dynamic, so scripts may
            // still add fields to it.
            return m.Construct(Value::Obj(m.FindClass(std::string_view("flash.media::ID3Info"))), Args());
        }),
        Method("play", Play, 3),
        Method("close", Nothing),
        Method("extract", ZeroNumber, 3),
        Method("loadCompressedDataFromByteArray", Nothing, 2),
        Method("loadPCMFromByteArray", Nothing, 5),
    };
    registry.Add(std::move(s));

    NativeClass id3;
    id3.qname = "flash.media::ID3Info";
    // Dynamic lets the objects returned by id3 take any property. Final stops scripts from
    // subclassing it.
    id3.flags = kDynamic | kFinal;
    registry.Add(std::move(id3));

    NativeClass c;
    c.qname = "flash.media::SoundChannel";
    c.base = "flash.events::EventDispatcher";
    c.flags = kFinal;
    c.alloc = AllocateDispatcher;
    c.members = {
        Getter("position", ZeroNumber),
        Getter("leftPeak", ZeroNumber),
        Getter("rightPeak", ZeroNumber),
        Getter("soundTransform", ChannelTransform),
        Setter("soundTransform", Nothing),
        Method("stop", Nothing),
    };
    registry.Add(std::move(c));

    NativeClass x;
    x.qname = "flash.media::SoundMixer";
    x.flags = kFinal;
    // SoundMixer gets no allocator, and all its members are static.
    x.members = {
        Variable("bufferTime", BufferTime, BuiltinType::Int, kStatic),
        Variable("audioPlaybackMode", [](Machine& m) { return Value::Str(m.Str("media")); }, BuiltinType::String,
                 kStatic),
        Variable("useSpeakerphoneForVoice", FalseValue, BuiltinType::Boolean, kStatic),
        Method("stopAll", Nothing, 0, kStatic),
        Method("computeSpectrum", Nothing, 3, kStatic),
        Method("areSoundsInaccessible", [](Machine&, const Value&, Args) { return Value::Bool(false); }, 0, kStatic),
    };
    registry.Add(std::move(x));
}

}  // namespace flash::avm2
