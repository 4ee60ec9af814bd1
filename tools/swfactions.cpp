// swfactions MOVIE: lists the frame actions, init actions and clip event actions of a
// movie as readable records, one per line, for looking into what a movie's scripts do.
#include <cstdio>
#include <string>

#include "flash/movie/action_reader.h"
#include "flash/movie/swf_bit_reader.h"
#include "flash/movie/swf_container.h"
#include "platform/exceptions.h"
#include "platform/streams.h"

namespace {

// Gives the printable name of an action code, or nullptr for any code not listed here, so that the
// caller can print that code in hex instead.
const char* NameOf(uint8_t code) {
    using namespace flash::op;
    switch (code) {
    case End: return "End"; case NextFrame: return "NextFrame"; case PreviousFrame: return "PreviousFrame";
    case Play: return "Play"; case Stop: return "Stop"; case ToggleQuality: return "ToggleQuality";
    case StopSounds: return "StopSounds"; case Add: return "Add"; case Subtract: return "Subtract";
    case Multiply: return "Multiply"; case Divide: return "Divide"; case Equals: return "Equals";
    case Less: return "Less"; case And: return "And"; case Or: return "Or"; case Not: return "Not";
    case StringEquals: return "StringEquals"; case StringLength: return "StringLength";
    case StringExtract: return "StringExtract"; case Pop: return "Pop"; case ToInteger: return "ToInteger";
    case GetVariable: return "GetVariable"; case SetVariable: return "SetVariable";
    case SetTarget2: return "SetTarget2"; case StringAdd: return "StringAdd"; case GetProperty: return "GetProperty";
    case SetProperty: return "SetProperty"; case CloneSprite: return "CloneSprite";
    case RemoveSprite: return "RemoveSprite"; case Trace: return "Trace"; case StartDrag: return "StartDrag";
    case EndDrag: return "EndDrag"; case StringLess: return "StringLess"; case Throw: return "Throw";
    case CastOp: return "CastOp"; case ImplementsOp: return "ImplementsOp"; case RandomNumber: return "RandomNumber";
    case MBStringLength: return "MBStringLength"; case CharToAscii: return "CharToAscii";
    case AsciiToChar: return "AsciiToChar"; case GetTime: return "GetTime"; case MBStringExtract: return "MBStringExtract";
    case MBCharToAscii: return "MBCharToAscii"; case MBAsciiToChar: return "MBAsciiToChar"; case Delete: return "Delete";
    case Delete2: return "Delete2"; case DefineLocal: return "DefineLocal"; case CallFunction: return "CallFunction";
    case Return: return "Return"; case Modulo: return "Modulo"; case NewObject: return "NewObject";
    case DefineLocal2: return "DefineLocal2"; case InitArray: return "InitArray"; case InitObject: return "InitObject";
    case TypeOf: return "TypeOf"; case TargetPath: return "TargetPath"; case Enumerate: return "Enumerate";
    case Add2: return "Add2"; case Less2: return "Less2"; case Equals2: return "Equals2"; case ToNumber: return "ToNumber";
    case ToString: return "ToString"; case PushDuplicate: return "PushDuplicate"; case StackSwap: return "StackSwap";
    case GetMember: return "GetMember"; case SetMember: return "SetMember"; case Increment: return "Increment";
    case Decrement: return "Decrement"; case CallMethod: return "CallMethod"; case NewMethod: return "NewMethod";
    case InstanceOf: return "InstanceOf"; case Enumerate2: return "Enumerate2"; case BitAnd: return "BitAnd";
    case BitOr: return "BitOr"; case BitXor: return "BitXor"; case BitLShift: return "BitLShift";
    case BitRShift: return "BitRShift"; case BitURShift: return "BitURShift"; case StrictEquals: return "StrictEquals";
    case Greater: return "Greater"; case StringGreater: return "StringGreater"; case Extends: return "Extends";
    case GotoFrame: return "GotoFrame"; case GetURL: return "GetURL"; case StoreRegister: return "StoreRegister";
    case ConstantPool: return "ConstantPool"; case WaitForFrame: return "WaitForFrame"; case SetTarget: return "SetTarget";
    case GotoLabel: return "GotoLabel"; case WaitForFrame2: return "WaitForFrame2";
    case DefineFunction2: return "DefineFunction2"; case Try: return "Try"; case With: return "With";
    case Push: return "Push"; case Jump: return "Jump"; case GetURL2: return "GetURL2";
    case DefineFunction: return "DefineFunction"; case If: return "If"; case Call: return "Call";
    case GotoFrame2: return "GotoFrame2";
    default: return nullptr;
    }
}

// Decodes one action block and prints a header line with its label and record count. It then
// prints one line per record: the record's index, its name and the operands that its opcode
// carries.
void Dump(std::span<const uint8_t> bytes, const std::string& where) {
    flash::ActionProgram program = flash::ReadActions(bytes, size_t(1) << 20);
    std::printf("== %s (%zu records)\n", where.c_str(), program->records.size());
    // Holds the strings of the latest ConstantPool record in this block, so that later Constant
    // push values can show their text. It starts empty for each block.
    std::vector<std::string> pool;
    for (size_t i = 0; i < program->records.size(); ++i) {
        const flash::ActionRecord& a = program->records[i];
        const char* name = NameOf(a.code);
        std::printf("%5zu ", i);
        if (name) std::printf("%s", name);
        else std::printf("Unknown_0x%02X", a.code);
        switch (a.code) {
        case flash::op::Push:
            for (const flash::PushValue& v : a.values) {
                switch (v.kind) {
                case flash::PushValue::String: std::printf(" \"%s\"", v.text.c_str()); break;
                case flash::PushValue::Number: std::printf(" %g", v.number); break;
                case flash::PushValue::Null: std::printf(" null"); break;
                case flash::PushValue::Undefined: std::printf(" undefined"); break;
                case flash::PushValue::Register: std::printf(" r%u", v.index); break;
                // A Boolean push keeps its value in number; any nonzero value prints as true.
                case flash::PushValue::Boolean: std::printf(" %s", v.number ? "true" : "false"); break;
                case flash::PushValue::Constant:
                    // An index past the current pool prints "?", for example c5 with a pool of 3
                    // strings prints c5"?". This also happens for every constant before the first
                    // ConstantPool.
                    std::printf(" c%u\"%s\"", v.index, v.index < pool.size() ? pool[v.index].c_str() : "?");
                    break;
                }
            }
            break;
        case flash::op::ConstantPool:
            // A later ConstantPool replaces the whole earlier pool, so constants are always shown
            // against the pool most recently read.
            pool = a.strings;
            std::printf(" %zu strings", a.strings.size());
            break;
        case flash::op::DefineFunction:
        case flash::op::DefineFunction2:
            std::printf(" %s(", a.function->name.c_str());
            for (size_t p = 0; p < a.function->params.size(); ++p)
                std::printf("%s%s", p ? ", " : "", a.function->params[p].c_str());
            std::printf(") body to %u", a.target);
            break;
        case flash::op::Jump:
        case flash::op::If:
        case flash::op::With: std::printf(" -> %d", int(a.target)); break;
        // WaitForFrame shows two operands: the frame number kept in target and the skip count kept
        // in number.
        case flash::op::WaitForFrame: std::printf(" frame %u skip %u", a.target, a.number); break;
        case flash::op::GotoFrame:
        case flash::op::StoreRegister:
        case flash::op::WaitForFrame2:
        case flash::op::GotoFrame2:
        // These codes show a single number operand.
        case flash::op::GetURL2: std::printf(" %u", a.number); break;
        case flash::op::SetTarget:
        case flash::op::GotoLabel:
        // These codes show two strings, with the second empty when the record sets only one.
        case flash::op::GetURL: std::printf(" \"%s\" \"%s\"", a.text.c_str(), a.text2.c_str()); break;
        default: break;
        }
        std::printf("\n");
    }
}

// Goes through one tag list in order and dumps every action block in it. It calls itself for the
// tag list nested in each code 39 tag, so nested action blocks are listed where their tags appear.
void Walk(std::span<const uint8_t> tags, const std::string& where, int swfVersion) {
    // Frames are counted from 1. Each tag with code 1 moves the count on.
    int frame = 1;
    for (const flash::TagView& tag : flash::SplitTags(tags, 1u << 22)) {
        // The label is built before the count is moved on, so a code 1 tag and the tags before it
        // share one frame number.
        std::string at = where + " frame " + std::to_string(frame);
        if (tag.code == 1) ++frame;
        if (tag.code == 12) Dump(tag.data, "DoAction " + at);
        // The first two data bytes give a little-endian sprite number. For example, 0x34 0x12
        // gives 0x1234, which is 4660. The actions begin after those two bytes.
        if (tag.code == 59 && tag.data.size() >= 2)
            Dump(tag.data.subspan(2), "DoInitAction sprite " + std::to_string(tag.data[0] | tag.data[1] << 8) + " " + at);
        // The nested list starts 4 bytes in, after the sprite number and two more bytes. Its frame
        // count restarts at 1, and its label leaves out the outer location.
        if (tag.code == 39 && tag.data.size() >= 4)
            Walk(tag.data.subspan(4), "sprite " + std::to_string(tag.data[0] | tag.data[1] << 8), swfVersion);
        // Only code 26 and 70 tags whose first byte has its top bit set are searched for clip
        // actions.
        if ((tag.code == 26 || tag.code == 70) && !tag.data.empty() && (tag.data[0] & 0x80)) {
            // Clip actions close the tag: find them by parsing the fields before them.
            try {
                flash::SwfBitReader r(tag.data);
                uint8_t flags = r.U8();
                // Only code 70 carries a second flags byte. For code 26, flags2 is 0, so every
                // flags2 test below is skipped.
                uint8_t flags2 = tag.code == 70 ? r.U8() : 0;
                // This field is always present and is skipped.
                r.U16();
                if (tag.code == 70 && ((flags2 & 0x08) || ((flags2 & 0x10) && (flags & 0x02)))) r.String();
                // Each set bit in flags adds one field, read in this fixed order, until the reader
                // stands at the clip actions.
                if (flags & 0x02) r.U16();
                if (flags & 0x04) r.ReadMatrix();
                if (flags & 0x08) r.ReadColorTransform(true);
                if (flags & 0x10) r.U16();
                if (flags & 0x20) r.String();
                if (flags & 0x40) r.U16();
                // A tag with filters is left without its clip actions, and the walk moves on to
                // the next tag.
                if (flags2 & 0x01) { std::printf("(filters: clip actions not listed)\n"); continue; }
                if (flags2 & 0x02) r.U8();
                if (flags2 & 0x04) r.U8();
                if (flags2 & 0x20) r.U8();
                if (flags2 & 0x40) r.U32();
                // One 16-bit field is skipped before the event masks.
                r.U16();
                bool wide = swfVersion >= 6;
                // Masks are 32 bits wide from version 6 on and 16 bits before that. This first
                // mask is read and dropped.
                wide ? r.U32() : r.U16();
                for (;;) {
                    uint32_t events = wide ? r.U32() : r.U16();
                    // A zero mask ends the list of clip events.
                    if (!events) break;
                    uint32_t size = r.U32();
                    // The size field gives the length of this event's action body, which is read
                    // whole before being dumped.
                    auto body = r.Bytes(size);
                    char buf[32];
                    // The mask prints in hex, for example a mask of 1 gives "ClipEvent 0x1 root
                    // frame 1".
                    std::snprintf(buf, sizeof buf, "0x%X", events);
                    Dump(body, "ClipEvent " + std::string(buf) + " " + at);
                }
            } catch (const platform::Exception& e) {
                // A read error in this tag is printed on stdout with the listing. Events already
                // dumped stay printed, and the walk goes on with the next tag.
                std::printf("(clip actions unreadable: %s)\n", e.Message().c_str());
            }
        }
    }
}

}  // namespace

// Exits with 2 on a wrong argument count, 1 on any platform exception, and 0 otherwise.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: swfactions MOVIE\n");
        return 2;
    }
    try {
        flash::MovieLimits limits;
        // The file is read with the size cap from the default movie limits. The same limits are
        // then passed to the parser.
        std::vector<uint8_t> bytes = platform::ReadWholeFile(argv[1], limits.maxFileBytes);
        flash::SwfFile swf = flash::ReadSwfFile(bytes, limits);
        // Prints the version and frame count from the header before any action listing.
        std::printf("SWF version %d, %d frames\n", swf.header.version, swf.header.frameCount);
        // The top-level tags begin at tagsOffset within the body. The version is passed down
        // because it decides the width of the clip event masks.
        Walk(std::span<const uint8_t>(swf.body).subspan(swf.tagsOffset), "root", swf.header.version);
    } catch (const platform::Exception& e) {
        std::fprintf(stderr, "swfactions: %s\n", e.Message().c_str());
        return 1;
    }
    return 0;
}
