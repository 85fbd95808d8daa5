// The preset reader: lines split on CR LF, the name list, the header quirk, values and the
// errors it raises.
#include <gtest/gtest.h>

#include "pipeline/XMLLib.hpp"
#include "pipeline_testing.hpp"

namespace {

using pipeline::RunTimeError;
using pipeline::XMLLib;

XMLLib Loaded(const QString& text) {
    XMLLib reader;
    reader.setXMLData(text);
    return reader;
}

long ErrorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const RunTimeError& error) {
        return error.number();
    }
    return 0;
}

QStringList Names(const XMLLib& reader) {
    QStringList names;
    for (int16_t i = 0; i <= reader.XMLSelectionCount(); ++i) {
        names << reader.XMLSelectionName(i);
    }
    return names;
}

TEST(XMLLib, HeaderLine) {
    struct Case {
        const char* text;
        const char* version;
        const char* encoding;
    };
    const Case cases[] = {
        {"<?xml version=\"1.0\" encoding=\"windows-1252\" ?>\r\n<A>\r\n</A>", "1.0",
         "windows-1252"},
        // The closing quote directly before "?>" ends the parse with the version emptied.
        {"<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n", "", ""},
        {"<?xml version=\"1.0\"?>\r\n", "", ""},
        {"  <?xml Version=\"2\" ?>  \r\n", "2", ""},
        {"<A>\r\n</A>\r\n", "", ""},
        {"<?xml version=1.0 ?>\r\n", "", ""},
        // Only CR LF separates lines: with LF alone the header line does not end in "?>".
        {"<?xml version=\"1.0\" ?>\n<A>\n</A>\n", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        XMLLib reader;  // a fresh reader: encoding not left from an earlier load
        reader.setXMLData(QString::fromLatin1(c.text));
        EXPECT_EQ(reader.XMLVersion(), QLatin1String(c.version));
        EXPECT_EQ(reader.XMLEncoding(), QLatin1String(c.encoding));
    }
}

TEST(XMLLib, NameListHoldsClosingTagsInLineOrder) {
    const XMLLib reader = Loaded(
        "<A>\r\n <B>\r\n  <X value=\"1\" />\r\n\t\t</B>\r\n  </A>  \r\n<C></C>\r\n</ D >\r\n");
    EXPECT_EQ(Names(reader), (QStringList{"B", "A", " D "}));
    EXPECT_EQ(reader.XMLSelectionCount(), 2);
    EXPECT_EQ(ErrorOf([&] { reader.XMLSelectionName(3); }), pipeline::kErrorSubscript);
    EXPECT_EQ(ErrorOf([&] { reader.XMLSelectionName(-1); }), pipeline::kErrorSubscript);

    const XMLLib empty = Loaded("");
    EXPECT_TRUE(empty.XMLLoaded());
    EXPECT_EQ(empty.XMLSelectionCount(), -1);
    // Without CR LF the whole text is one line.
    EXPECT_EQ(Loaded("<A>\n</A>\n</B>").XMLSelectionCount(), -1);
}

TEST(XMLLib, Selections) {
    const XMLLib reader = Loaded(
        "<Outer>\r\n<mp4>\r\n\t<FPS value=\"25\" />\r\n</MP4>\r\n</Outer>\r\n"
        "</Lonely>\r\n<Tail> x</Tail>");
    EXPECT_EQ(reader.GetSelection("MP4"), QStringLiteral("\t<FPS value=\"25\" />\r\n"));
    EXPECT_EQ(reader.GetSelection("Tail"), QStringLiteral(" x"));
    EXPECT_EQ(reader.GetSelection("Lonely"), QString());  // closing tag only
    EXPECT_EQ(reader.GetSelection("Missing"), QString());
    EXPECT_TRUE(reader.SelectionExists("outer"));
    EXPECT_FALSE(reader.SelectionExists("Lonely"));
}

TEST(XMLLib, Values) {
    const QString block = QStringLiteral(
        "<Width value=\"640\" />\r\n"
        "  <Height value=\"480\"/>  \r\n"
        "<Empty value=\"\" />\r\n"
        "<Bare value=720 />\r\n"
        "<Open value=\"x\"\r\n"
        "<One value=\"/>\r\n"
        "<FPSPreset value=\"25;\" />\r\n"
        "<FPS value=\"30\" />\r\n"
        "<Valued VALUE = \"7\" />\r\n");
    const XMLLib reader = Loaded(block);
    struct Case {
        const char* name;
        const char* expected;
    };
    const Case cases[] = {
        {"Width", "640"},
        {"height", "480"},
        {"Empty", "default"},
        {"Bare", ""},
        {"Open", ""},
        {"One", "default"},
        {"Missing", ""},
        {"FPS", "25;"},  // the first line holding "<FPS",
                         // also inside a longer name
        {"Valued", ""},  // the key runs into " =": the text after it is not quoted
    };
    for (const Case& c : cases) {
        EXPECT_EQ(reader.GetSelectionValue(block, c.name, "value", "default"),
                  QLatin1String(c.expected))
            << c.name;
    }
    EXPECT_EQ(reader.GetSelectionValue(block, "Width", "size", "default"), QString());
}

TEST(XMLLib, MembersNeedLoadedData) {
    XMLLib reader;
    reader.setXMLData("<A>\r\n</A>\r\n");
    reader.XMLReset();
    EXPECT_FALSE(reader.XMLLoaded());
    EXPECT_EQ(reader.XMLData(), QString());
    const std::vector<std::function<void()>> calls = {
        [&] { reader.GetSelectionValue("", "A", "value", ""); },
        [&] { reader.SelectionExists("A"); },
        [&] { reader.GetSelection("A"); },
        [&] { reader.XMLVersion(); },
        [&] { reader.XMLEncoding(); },
        [&] { reader.XMLSelectionCount(); },
        [&] { reader.XMLSelectionName(0); },
    };
    for (const auto& call : calls) {
        EXPECT_EQ(ErrorOf(call), pipeline::kErrorNotLoaded);
    }
}

TEST(XMLLib, LoadingFiles) {
    pipeline_testing::TempFolder folder;
    XMLLib reader;
    EXPECT_EQ(ErrorOf([&] { reader.XMLLoadFormFile(folder.file("missing.xml")); }),
              pipeline::kErrorFileNotFound);
    EXPECT_EQ(ErrorOf([&] { reader.XMLLoadFormFile(folder.path()); }),
              pipeline::kErrorFileNotFound);
    EXPECT_FALSE(reader.XMLLoaded());

    // Bytes above 0x7F are Windows-1252 characters, never UTF-8 guesses.
    pipeline_testing::WriteFile(folder.file("ansi.xml"),
                                "<Caf\xE9>\r\n<N value=\"\x80\x93\xC3\xA9\" />\r\n</Caf\xE9>\r\n");
    reader.XMLLoadFormFile(folder.file("ansi.xml"));
    EXPECT_EQ(reader.XMLSelectionName(0), QStringLiteral("Caf\u00E9"));
    EXPECT_EQ(reader.GetSelectionValue(reader.GetSelection(QStringLiteral("Caf\u00E9")), "N",
                                       "value", ""),
              QStringLiteral("\u20AC\u201C\u00C3\u00A9"));

    pipeline_testing::WriteFile(folder.file("empty.xml"), "");
    reader.XMLLoadFormFile(folder.file("empty.xml"));
    EXPECT_TRUE(reader.XMLLoaded());
    EXPECT_EQ(reader.XMLSelectionCount(), -1);
}

// The name index is a 16-bit number: a text with more names fails to load its list.
TEST(XMLLib, MoreNamesThanTheIndexHoldsIsAnOverflow) {
    QString text;
    for (int i = 0; i < 32769; ++i) {
        text += QStringLiteral("</a>\r\n");
    }
    XMLLib reader;
    EXPECT_EQ(ErrorOf([&] { reader.setXMLData(text); }), pipeline::kErrorOverflow);
    text.chop(6);
    reader.setXMLData(text);
    EXPECT_EQ(reader.XMLSelectionCount(), 32767);
}

}  // namespace
