// The bytes each PDF object writes.
#include "pagewriters/pdf_objects.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <clocale>
#include <functional>
#include <locale>

#include "platform/exceptions.h"
#include "page_fixtures.h"
#include "support/test_files.h"

namespace pagewriters {
namespace {

// Writes one object on its own into a memory stream and returns exactly those bytes.
std::string Written(TPdfObject& object)
{
    platform::TMemoryStream out;
    object.WriteToStream(out);
    return std::string(out.Data().begin(), out.Data().end());
}

// Each element goes through PdfNumber, so arrays print numbers as the number cases below expect.
TPdfObjectPtr Array(std::vector<double> numbers)
{
    auto a = std::make_unique<TPdfArrayObject>();
    for (double n : numbers)
        a->Add(PdfNumber(n));
    return a;
}

struct ObjectCase {
    const char* name;
    std::function<TPdfObjectPtr()> make;
    std::string bytes;
};

const std::vector<ObjectCase>& ObjectCases()
{
    // Built once and shared by both tests, so the comma-locale test checks exactly the same bytes.
    // Names escape a blank, '#', '(' and '/' as '#' plus two hex digits. Strings escape
    // parentheses and control characters with a backslash but leave 0x01 raw. Strings with bytes
    // above ASCII become FEFF-headed hex: the four-byte character becomes the pair D83D DE00, and
    // a lone C3 becomes FFFD. 0.1 + 0.2 prints as 0.3.
    static const std::vector<ObjectCase> cases = {
        {"dictionary, one entry a line",
         [] {
             // Entries come out in the order they were added, one per line after the opening "<<
             // ".
             auto d = std::make_unique<TPdfDictionaryObject>();
             d->Add("Type", PdfName("Page"));
             d->Add("MediaBox", Array({0, 0, 595, 842}));
             return TPdfObjectPtr(std::move(d));
         },
         "<< /Type /Page\n/MediaBox [0 0 595 842 ]\n>>"},
        {"nested dictionary inline",
         [] {
             // The inner dictionary is written inline after its key, and its closing ">>" takes
             // its own line just like the outer one.
             auto inner = std::make_unique<TPdfDictionaryObject>();
             inner->Add("lm1", PdfRef(3));
             auto d = std::make_unique<TPdfDictionaryObject>();
             d->Add("XObject", std::move(inner));
             return TPdfObjectPtr(std::move(d));
         },
         "<< /XObject << /lm1 3 0 R\n>>\n>>"},
        {"empty dictionary", [] { return TPdfObjectPtr(std::make_unique<TPdfDictionaryObject>()); }, "<< >>"},
        {"array of names",
         [] {
             // Every array element is followed by a blank, the last one too, before "]".
             auto a = std::make_unique<TPdfArrayObject>();
             a->Add(PdfName("PDF"));
             a->Add(PdfName("ImageB"));
             return TPdfObjectPtr(std::move(a));
         },
         "[/PDF /ImageB ]"},
        {"name with a blank", [] { return PdfName("a b"); }, "/a#20b"},
        {"plain name", [] { return PdfName("lm1"); }, "/lm1"},
        {"name with delimiters", [] { return PdfName("a#(/"); }, "/a#23#28#2F"},
        {"string with parentheses", [] { return PdfString("a(b)c"); }, "(a\\(b\\)c)"},
        {"empty string", [] { return PdfString(""); }, "()"},
        {"string escapes", [] { return PdfString("\\\b\t\n\f\r\x01"); }, "(\\\\\\b\\t\\n\\f\\r\x01)"},
        {"Chinese string as UTF-16", [] { return PdfString("中文"); }, "<FEFF001B4742001B4E2D6587>"},
        {"beyond the basic plane", [] { return PdfString("a\xF0\x9F\x98\x80"); }, "<FEFF001B4742001B0061D83DDE00>"},
        {"malformed UTF-8", [] { return PdfString("\xC3"); }, "<FEFF001B4742001BFFFD>"},
        {"reference", [] { return PdfRef(12); }, "12 0 R"},
        {"true", [] { return TPdfObjectPtr(std::make_unique<TPdfBooleanObject>(true)); }, "true"},
        {"false", [] { return TPdfObjectPtr(std::make_unique<TPdfBooleanObject>(false)); }, "false"},
        {"minus one", [] { return PdfNumber(-1); }, "-1"},
        {"one", [] { return PdfNumber(1); }, "1"},
        {"a half", [] { return PdfNumber(0.5); }, "0.5"},
        {"15 significant digits", [] { return PdfNumber(0.1 + 0.2); }, "0.3"},
        {"large", [] { return PdfNumber(1e20); }, "1e+20"},
        {"stream",
         [] { return TPdfObjectPtr(std::make_unique<TPdfStreamObject>("abc", 3)); },
         "<< /Length 3\n>>\nstream\nabc\nendstream"},
    };
    return cases;
}

// The one driver both tests run, so both check the same case list.
void ExpectAllObjectBytes()
{
    for (const ObjectCase& c : ObjectCases()) {
        SCOPED_TRACE(c.name);
        TPdfObjectPtr object = c.make();
        EXPECT_EQ(Written(*object), c.bytes);
    }
}

TEST(PdfObjects, WriteTheirExactBytes) { ExpectAllObjectBytes(); }

// A German locale, installed or built for the test from the system's locale sources.
bool UseCommaLocale(const testsupport::TempDir& folder)
{
    // Each candidate is tried first for the C library's functions, and the same name then becomes
    // the global C++ locale.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "ru_RU.UTF-8"}) {
        if (std::setlocale(LC_ALL, name) != nullptr) {
            std::locale::global(std::locale(name));
            return true;
        }
    }
    const std::string built = folder / "de_DE.UTF-8";
    // Exit status 1 is accepted; only a status above 1 counts as failure.
    if (testsupport::RunCommand("localedef -i de_DE -f UTF-8 " + testsupport::ShellQuote(built)).exitCode > 1)
        return false;
    // Only the C locale here: glibc's newlocale leaks its LOCPATH copy, which the leak
    // checker would report.
    ::setenv("LOCPATH", folder.Path().string().c_str(), 1);
    // Looking up the name again now finds the locale built into folder through LOCPATH.
    return std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
}

TEST(PdfObjects, NumbersKeepTheirPointUnderACommaLocale)
{
    testsupport::TempDir folder;
    if (!UseCommaLocale(folder))
        GTEST_SKIP() << "no comma-decimal locale available";
    // Confirms the C library now formats with a comma, so the byte checks below catch any number
    // written through locale-aware formatting.
    EXPECT_STREQ(std::localeconv()->decimal_point, ",");
    ExpectAllObjectBytes();
    // Restores both the C++ and C locales and drops LOCPATH, so later tests in the process run
    // under the default locale.
    std::locale::global(std::locale::classic());
    std::setlocale(LC_ALL, "C");
    ::unsetenv("LOCPATH");
}

TEST(PdfObjects, StreamLengthFollowsItsData)
{
    TPdfStreamObject empty;
    // An empty stream still writes a zero Length and an empty line between "stream" and
    // "endstream".
    EXPECT_EQ(Written(empty), "<< /Length 0\n>>\nstream\n\nendstream");
    TPdfStreamObject data(std::vector<uint8_t>(300, 'x'));
    data.Dictionary().Add("Filter", PdfName("DCTDecode"));
    // The 33 bytes cover "<< /Length 300\n" and the Filter entry. Length comes first even though
    // the caller added Filter.
    EXPECT_EQ(Written(data).substr(0, 33), "<< /Length 300\n/Filter /DCTDecode");
    // A second write gives the same head, so writing does not add a second Length entry.
    EXPECT_EQ(Written(data).substr(0, 33), "<< /Length 300\n/Filter /DCTDecode") << "written twice, one Length";
}

TEST(PdfObjects, ShortWritesRaise)
{
    auto d = std::make_unique<TPdfDictionaryObject>();
    d->Add("Type", PdfName("Catalog"));
    // The whole dictionary, "<< /Type /Catalog\n>>", is 20 bytes, so a limit of 19 falls one byte
    // short; limits 0 and 5 fail earlier.
    for (size_t limit : {size_t{0}, size_t{5}, size_t{19}}) {
        SCOPED_TRACE(limit);
        pagetest::TLimitedStream out(limit);
        EXPECT_THROW(d->WriteToStream(out), platform::EWriteError);
    }
}

TEST(PdfObjects, RegisteringNumbersInOrder)
{
    std::vector<TPdfObject*> objects;
    TPdfDictionaryObject a, b;
    PdfRegisterObject(objects, a);
    PdfRegisterObject(objects, b);
    // Numbers start at 1 and follow registration order, and the vector holds the addresses of the
    // objects themselves.
    EXPECT_EQ(a.ObjectNumber, 1);
    EXPECT_EQ(b.ObjectNumber, 2);
    EXPECT_EQ(objects, (std::vector<TPdfObject*>{&a, &b}));
}

}  // namespace
}  // namespace pagewriters
