// Speed of the ActionScript 3 library engines on work movies do often: searching and
// replacing with regular expressions, number text, parsing and writing XML and JSON.
#include <benchmark/benchmark.h>

#include <string>

#include "flash/avm2/support/json.h"
#include "flash/avm2/support/number_format.h"
#include "flash/avm2/support/number_parse.h"
#include "flash/avm2/support/regexp.h"
#include "flash/avm2/support/regexp_string_methods.h"
#include "flash/avm2/support/xml_output.h"
#include "flash/avm2/support/xml_parser.h"

using namespace flash::avm2::support;

namespace {

// Cycles through the eight words by index, so the text repeats every eight words. A comma follows
// the words at k = 0, 13, 26 and so on, and a plain space follows the others; those few comma
// pairs are what the lazy_groups pattern finds.
std::u16string Words(size_t count) {
    static const char16_t* words[] = {u"alpha", u"beta", u"gamma", u"delta", u"Epsilon", u"zeta42", u"eta", u"theta"};
    std::u16string out;
    for (size_t k = 0; k < count; ++k) {
        out += words[k % 8];
        out += k % 13 == 0 ? u", " : u" ";
    }
    return out;
}

// Compiles the pattern once, outside the timed loop, so only matching over the 10,000 words is
// measured. Bytes processed count two per character because the text is UTF-16.
void RegExpFindAll(benchmark::State& state, const char16_t* pattern, const char16_t* flags) {
    auto program = CompileRegExp(pattern, ParseRegExpFlags(flags)).program;
    std::u16string text = Words(10000);
    for (auto _ : state) benchmark::DoNotOptimize(FindAllMatches(*program, text).matches.size());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size() * 2));
}
BENCHMARK_CAPTURE(RegExpFindAll, literal, u"theta", u"g");
BENCHMARK_CAPTURE(RegExpFindAll, word_class, u"\\b\\w+\\d+\\b", u"g");
BENCHMARK_CAPTURE(RegExpFindAll, ignore_case_alternatives, u"(alpha|epsilon|eta)\\s", u"gi");
BENCHMARK_CAPTURE(RegExpFindAll, lazy_groups, u"(\\w+?),\\s(\\w+)", u"g");

// Only compilation is timed, of one pattern that mixes counted repeats, alternation and a named
// group. The compiled result is thrown away each time.
void RegExpCompile(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(CompileRegExp(u"^(?:(\\d{1,3})\\.){3}(\\d{1,3})$|(?P<name>[a-z]+)@\\w+\\.(com|org)", {}));
}
BENCHMARK(RegExpCompile);

// "(a*)*b" can never match thirty 'a' characters with no 'b', and the nested star gives the
// matcher many ways to split the run. The time measured is how long ExecRegExp takes to return its
// status.
void RegExpHostileUntilBudget(benchmark::State& state) {
    auto program = CompileRegExp(u"(a*)*b", {}).program;
    std::u16string text(30, u'a');
    for (auto _ : state) benchmark::DoNotOptimize(ExecRegExp(*program, text, 0).status);
}
BENCHMARK(RegExpHostileUntilBudget)->Unit(benchmark::kMillisecond);

// d changes every iteration, so each round trip formats and parses a new value; the first is 0.1 *
// 1.0001 + 0.37 = 0.38001, and the values grow from there.
void NumberText(benchmark::State& state) {
    double d = 0.1;
    for (auto _ : state) {
        d = d * 1.0001 + 0.37;
        benchmark::DoNotOptimize(StringToNumber(NumberToString(d)));
    }
}
BENCHMARK(NumberText);

// Ids cycle through 'a' to 'z' by item index, so item 27 gets id "b" again. Each item has a
// prefixed element from the declared namespace and an entity to decode.
std::u16string Catalogue(size_t items) {
    std::u16string out = u"<catalogue xmlns:m=\"urn:media\">";
    for (size_t k = 0; k < items; ++k)
        out += u"<item id=\"" + std::u16string(1, u'a' + k % 26) + u"\"><m:title>Title &amp; more</m:title><price>12.5</price></item>";
    return out + u"</catalogue>";
}

// A fresh heap each iteration, so every parse starts empty and its nodes go when the iteration
// ends. Both the parse and the writing back to text are timed.
void XmlParseAndWrite(benchmark::State& state) {
    std::u16string text = Catalogue(1000);
    XmlSettings settings;
    for (auto _ : state) {
        XmlHeap heap;
        XmlValueResult r = ParseXmlValue(heap, text, settings);
        benchmark::DoNotOptimize(XmlToXmlString(r.node.get(), settings).size());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size() * 2));
}
BENCHMARK(XmlParseAndWrite)->Unit(benchmark::kMillisecond);

void JsonParse(benchmark::State& state) {
    std::u16string text = u"[";
    for (int k = 0; k < 2000; ++k) text += u"{\"id\":" + NumberToString(k) + u",\"name\":\"item \\u00e9\",\"tags\":[1,2.5,true,null]},";
    text += u"{}]";
    for (auto _ : state) benchmark::DoNotOptimize(ParseJson(text).value.has_value());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size() * 2));
}
BENCHMARK(JsonParse)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
