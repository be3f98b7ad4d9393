// Reading and writing markup: nodes, documents, encodings on the load and save roads,
// DOCTYPEs and entities, events, and hostile input.

#include "xml/xml_document.h"
#include "xml/xml_markup.h"
#include "xml_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace xml_markup_tests {

using namespace vistrel;

namespace {

using xml_test::message_of;

std::string saved(TXmlDocument& document)
{
    TxdStringStream stream("");
    document.SaveToStream(&stream);
    return stream.DataString();
}

void load(TXmlDocument& document, const std::string& bytes)
{
    TxdStringStream stream(bytes);
    document.LoadFromStream(&stream);
}

std::string utf16le(const std::u16string& text)
{
    std::string bytes;
    for (const char16_t unit : text) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}

}

TEST(XmlMarkup, SplitsTagsIntoItems)
{
    struct Row {
        const char* text;
        std::vector<std::string> items;
    };
    const std::vector<Row> rows = {
        {"a b=\"1 2\" c", {"a", "b=\"1 2\"", "c"}},
        {"a b = '1 2'", {"a", "b='1 2'"}},
        {"a  b", {"a", "b"}},
        {"x='>' y=\"it's\"", {"x='>'", "y=\"it's\""}},
        {"'lone'", {"'lone'"}},
        {"n ='v'", {"n='v'"}},
    };
    for (const Row& row : rows) {
        std::vector<std::string> items{"old"};
        const std::string text = row.text;
        ParseAttributes(text, 0, text.size(), items);
        EXPECT_EQ(items, row.items) << row.text;
    }
    std::vector<std::string> untouched{"old"};
    ParseAttributes("   ", 0, 3, untouched);
    EXPECT_EQ(untouched, std::vector<std::string>{"old"});
}

TEST(XmlMarkup, ElementsTextAndChildren)
{
    TXmlDocument document;
    document.ReadFromString("<r>text<c/>text2</r>");
    TXmlNode* root = document.Root();
    EXPECT_EQ(root->ValueDirect(), "text");
    ASSERT_EQ(root->NodeCount(), 2);
    EXPECT_EQ(root->Nodes(0)->Name(), "c");
    EXPECT_EQ(root->Nodes(1)->ElementType(), xeCharData);
    EXPECT_EQ(root->Nodes(1)->ValueDirect(), "text2");
    EXPECT_EQ(root->WriteToString(), "<r>text<c/>text2</r>");

    // A quoted ">" belongs to the value; the close tag may differ in case; blanks between
    // elements make no nodes.
    document.ReadFromString(
        "<?xml version=\"1.0\"?>  <R a='x>y' b=\"&amp;\">\n  <c/>\n  <d>v</d>\n</r>  ");
    ASSERT_EQ(document.RootNodeList()->NodeCount(), 2);
    root = document.Root();
    EXPECT_EQ(root->AttributeValue(0), "x>y");
    EXPECT_EQ(root->AttributePair(0), "a='x>y'");
    EXPECT_EQ(root->AttributeValue(1), "&");
    EXPECT_EQ(root->NodeCount(), 2);
    EXPECT_EQ(root->Nodes(1)->ValueAsString(), "v");
    EXPECT_EQ(root->ValueDirect(), "");

    document.ReadFromString("<r><!-- kept --><!x y></r>");
    EXPECT_EQ(document.Root()->Nodes(0)->ElementType(), xeComment);
    EXPECT_EQ(document.Root()->Nodes(0)->ValueDirect(), " kept ");
    EXPECT_EQ(document.Root()->Nodes(1)->ElementType(), xeExclam);
    EXPECT_EQ(document.Root()->Nodes(1)->Name(), "Special");
    EXPECT_EQ(document.Root()->Nodes(1)->ValueDirect(), "x y");
    document.SetDropCommentsOnParse(true);
    document.ReadFromString("<!-- top --><r><!-- dropped --><![CDATA[<raw>]]></r>");
    EXPECT_EQ(document.RootNodeList()->Nodes(0)->ElementType(), xeComment); // top level stays
    ASSERT_EQ(document.Root()->NodeCount(), 1);
    EXPECT_EQ(document.Root()->Nodes(0)->ValueDirect(), "<raw>");
}

// Every parse error ends in the line and column (from 1) of the character where it was
// found; at the end of the text, of the place after its last character.
TEST(XmlMarkup, ParseErrorsTellWhere)
{
    enum class Text {
        EightBit,
        Utf8
    };
    struct Row {
        std::string text;
        const char* message;
        int line;
        int column;
        Text side = Text::EightBit;
    };
    std::string deep;
    for (int i = 0; i < 600; ++i)
        deep += "<a>";
    const Row rows[] = {
        // Unclosed tags and the end of the text.
        {"<r><a>", "Missing close tag in element a", 1, 7},
        {"<r>text", "Missing close tag in element r", 1, 8},
        {"<r>\n  <a>\n", "Missing close tag in element a", 3, 1},
        {"<r></r", "Missing \">\" in close tag of element r", 1, 7},
        {"<r><", "Missing data after \"<\" in element r", 1, 5},
        {"<r>\n<\n  ", "Missing data after \"<\" in element r", 3, 3},
        // Mismatched end tags: at the first character of the wrong name.
        {"<r><a></b></r>", "Incorrect close tag in element a", 1, 9},
        {"<r></ b>", "Incorrect close tag in element r", 1, 7},
        {"<r></\n  b>", "Incorrect close tag in element r", 2, 3},
        {"<r></>", "Incorrect close tag in element r", 1, 6},
        {"<r>\n <\n />", "Incorrect close tag in element r", 3, 3},
        // Lines end at LF, CR LF and a lone CR; LF CR is two line ends.
        {"<r>\n  <a>\n  </b>\n</r>", "Incorrect close tag in element a", 3, 5},
        {"<r>\r\n  <a>\r\n  </b>\r\n</r>", "Incorrect close tag in element a", 3, 5},
        {"<r>\r  <a>\r  </b>\r</r>", "Incorrect close tag in element a", 3, 5},
        {"<r>\n\r</x>", "Incorrect close tag in element r", 3, 3},
        {"<r>\r\n\r\n\t</x>", "Incorrect close tag in element r", 3, 4},
        // Missing and malformed names: where the name was looked for.
        {"< >", "Missing element name", 1, 3},
        {"<\n  >", "Missing element name", 2, 3},
        {"<r a='1", "Missing element name", 1, 8},
        {"<r\n a='1", "Missing element name", 2, 6},
        {"<'x y'>", "Illegal character in node name \"'x y'\"", 1, 2},
        {"<r>\n <'a b'/></r>", "Illegal character in node name \"'a b'\"", 2, 3},
        {"<!DOCTYPE 'a b'>", "Illegal character in node name \"'a b'\"", 1, 11},
        {"<!DOCTYPE r [\n <!ELEMENT 'a b' ANY>]><r/>", "Illegal character in node name \"'a b'\"",
         2, 12},
        {"<!DOCTYPE r [\n <!ENTITY a 'x'>\n <!ELEMENT 'a b' ANY>]><r/>",
         "Illegal character in node name \"'a b'\"", 3, 12},
        {deep, "Elements nested too deeply in element a", 1, 512 * 3 + 1},
        // A NUL in a name does not cut the message short of its place.
        {std::string("<r><a\0b>", 8), "Missing close tag in element a\uFFFDb", 1, 9},
        // The document: no root element anywhere, told at the end.
        {"<!-- only -->", "No root element found in xml", 1, 14},
        {"", "No root element found in xml", 1, 1},
        {"<!-- c -->\r\n", "No root element found in xml", 2, 1},
        {"<!-- c -->\r\nx", "No root element found in xml", 2, 2},
        // Columns count characters: a UTF-8 character of two bytes is one column in UTF-8
        // text and two in 8-bit text.
        {"<r>\xC3\xA9</x>", "Incorrect close tag in element r", 1, 7, Text::Utf8},
        {"<r>\xC3\xA9</x>", "Incorrect close tag in element r", 1, 8, Text::EightBit},
        {"<r>\xE4\xB8\xAD\xF0\x9F\x98\x80\n\xC3\xA9<", "Missing data after \"<\" in element r", 2,
         3, Text::Utf8},
        {"<r>\n\xE4\xB8\xAD\xF0\x9F\x98\x80<'\xC3\xA9 x'>",
         "Illegal character in node name \"'\xC3\xA9 x'\"", 2, 4, Text::Utf8},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text.substr(0, 40));
        TXmlDocument document;
        document.SetUtf8Encoded(row.side == Text::Utf8);
        const std::string where =
            " (line " + std::to_string(row.line) + ", column " + std::to_string(row.column) + ")";
        EXPECT_EQ(message_of([&] { document.ReadFromString(row.text); }), row.message + where);
    }
}

// The load road counts the characters of the decoded text: a byte-order mark is none,
// nor are the bytes that continue a UTF-8 character once the text is known to be UTF-8;
// a UTF-16 unit read into 8-bit text is one.
TEST(XmlMarkup, ParseErrorsOnTheLoadRoadTellWhere)
{
    struct Row {
        std::string bytes;
        bool utf8_side;
        int line;
        int column;
    };
    const std::string declared = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
    const Row rows[] = {
        {"<?xml version='1.0'?>\n<r>\xC3\xA9</x>", false, 2, 8}, // 8-bit: two characters
        {declared + "<r>\xC3\xA9\xC3\xA9</x>", false, 2, 8},     // switched to UTF-8
        {declared + "<r>\xC3\xA9\xC3\xA9</x>", true, 2, 8},      // read as UTF-8
        {"\xEF\xBB\xBF<r>\xC3\xA9</x>", false, 1, 7},            // marked as UTF-8
        {"\xFF\xFE" + utf16le(u"<r>\n\u4E2D\U0001F600</x>"), true, 2, 5},
        {"\xFF\xFE" + utf16le(u"<r>\r\n\u4E2D</x>"), false, 2, 4},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.bytes);
        TXmlDocument document;
        document.SetUtf8Encoded(row.utf8_side);
        EXPECT_EQ(message_of([&] { load(document, row.bytes); }),
                  "Incorrect close tag in element r (line " + std::to_string(row.line) +
                      ", column " + std::to_string(row.column) + ")");
    }

    // A file goes the same road.
    const QString path = QString::fromStdString(testing::TempDir()) + "/tarvek_xml_error.xml";
    {
        fw::TFileStream file(path, fw::fmCreate);
        const std::string text = "<?xml version=\"1.0\"?>\r\n<parts>\r\n  <part>\r\n</parts>";
        file.Write(text.data(), static_cast<int32_t>(text.size()));
    }
    TXmlDocument from_file;
    EXPECT_EQ(message_of([&] { from_file.LoadFromFile(path); }),
              "Incorrect close tag in element part (line 4, column 3)");
    std::remove(path.toStdString().c_str());

    // A node parsed by itself counts from where its stream stood.
    TxdStringStream stream("<skip/>\n<a>\n</b>");
    stream.SetPosition(8);
    TXmlNode node(nullptr);
    EXPECT_EQ(message_of([&] { node.ReadFromStream(&stream); }),
              "Incorrect close tag in element a (line 2, column 3)");
}

TEST(XmlMarkup, WarningsOnTheDocumentsShape)
{
    struct Row {
        const char* text;
        const char* message;
    };
    const Row rows[] = {
        // Each at the "<" of the node that breaks the rule.
        {"<a/><b/>", "More than one root element found in xml (line 1, column 5)"},
        {"<a/>\r\n\r\n  <b>\n</b>", "More than one root element found in xml (line 3, column 3)"},
        {"<?xml version='1'?><?xml version='1'?><a/>",
         "More than one xml declaration found in xml (line 1, column 20)"},
        {"<!-- c --><?xml version='1'?><a/>",
         "Xml declaration must be first element (line 1, column 11)"},
        {"<!DOCTYPE a>\n<!DOCTYPE a><a/>",
         "More than one doctype declaration found in root (line 2, column 1)"},
        {"<a/><!DOCTYPE a>", "Doctype declaration found after root element (line 1, column 5)"},
        {"<![CDATA[x]]><a/>", "No CDATA allowed in root (line 1, column 1)"},
    };
    for (const Row& row : rows) {
        TXmlDocument document;
        document.ReadFromString(row.text); // tolerated without warnings
        document.SetParserWarnings(true);
        EXPECT_EQ(message_of([&] { document.ReadFromString(row.text); }), row.message) << row.text;
    }
}

TEST(XmlMarkup, WritesCompactAndReadableDocuments)
{
    TXmlDocument document;
    EXPECT_EQ(document.WriteToString(),
              "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n<></>\n");

    TXmlDocument readable("r");
    readable.SetXmlFormat(xfReadable);
    readable.Root()->NodeNew("c")->SetValueAsString("a<b");
    EXPECT_EQ(
        readable.WriteToString(),
        "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n<r>\r\n  <c>a&lt;b</c>\r\n</r>\r\n");
    readable.Root()->Nodes(0)->NodeNew("e");
    readable.SetUseFullNodes(true);
    EXPECT_EQ(readable.Root()->WriteToString(),
              "<r>\r\n  <c>a&lt;b\r\n    <e></e>\r\n  </c>\r\n</r>");
    // A long value goes out in its place, before the children, however it is written.
    const std::string long_value(3000, 'v');
    readable.Root()->Nodes(0)->SetValueDirect(long_value);
    readable.Root()->Nodes(0)->Nodes(0)->SetValueDirect(long_value);
    EXPECT_EQ(readable.Root()->WriteToString(),
              "<r>\r\n  <c>" + long_value + "\r\n    <e>" + long_value + "</e>\r\n  </c>\r\n</r>");

    // An emptied encoding leaves the declaration; other node kinds as they are written.
    TXmlDocument other("r");
    other.SetEncodingString("");
    TXmlNode* top = other.RootNodeList();
    top->NodeNewAtIndex(1, "")->SetElementType(xeComment);
    top->Nodes(1)->SetValueDirect("c");
    other.Root()->NodeNew("")->SetElementType(xeQuestion);
    other.Root()->Nodes(0)->SetValueDirect("pi x");
    EXPECT_EQ(other.WriteToString(), "<?xml version=\"1.0\"?>\n<!--c-->\n<r><?pi x?></r>\n");

    // A document that writes nothing before its first progress report still saves.
    top->NodesClear();
    int reports = 0;
    other.OnProgress = [&](fw::TObject*, int64_t) { ++reports; };
    EXPECT_EQ(saved(other), "");
    EXPECT_EQ(reports, 2);
    other.SetParserWarnings(true);
    EXPECT_EQ(message_of([&] { saved(other); }), "XML root element not defined.");
}

TEST(XmlMarkup, RoundTripsThroughReadableOutput)
{
    const std::string text = "<r a=\"1\">head<b x='2'>in</b>tail<c><d/></c><!--n--></r>";
    TXmlDocument document;
    document.ReadFromString(text);
    EXPECT_EQ(document.Root()->WriteToString(), text);
    document.SetXmlFormat(xfReadable);
    const std::string readable = document.WriteToString();
    TXmlDocument again;
    again.ReadFromString(readable);
    EXPECT_TRUE(again.Root()->IsEqualTo(document.Root(),
                                        {xcNodeName, xcNodeValue, xcAttribValues, xcChildNames,
                                         xcChildValues, xcChildCount, xcRecursive}));
}

TEST(XmlLoadAndSave, EncodingsFoundAndKept)
{
    // UTF-8 without a mark, declared: read as UTF-8 and saved with the mark.
    TXmlDocument document;
    load(document, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r>\xC3\xA9</r>");
    EXPECT_EQ(document.ExternalEncoding(), seUTF8);
    EXPECT_TRUE(document.Utf8Encoded());
    EXPECT_EQ(document.Root()->ValueDirect(), "\xC3\xA9");
    EXPECT_EQ(saved(document).substr(0, 3), "\xEF\xBB\xBF");

    // Declared in lower case: not switched while parsing, but UTF-8 after the load.
    TXmlDocument lower;
    load(lower, "<?xml version=\"1.0\" encoding=\"utf-8\"?><r/>");
    EXPECT_EQ(lower.ExternalEncoding(), se8Bit);
    EXPECT_TRUE(lower.Utf8Encoded());

    TXmlDocument empty;
    EXPECT_EQ(message_of([&] { load(empty, ""); }), "Unsupported ansistring encoding");
    EXPECT_EQ(message_of([&] { load(empty, "<"); }), "Unsupported ansistring encoding");

    // UTF-16 on an 8-bit side: characters the code page lacks are lost, and told.
    TXmlDocument wide;
    int losses = 0;
    wide.OnUnicodeLoss = [&](fw::TObject* sender) {
        EXPECT_EQ(sender, &wide);
        ++losses;
    };
    load(wide, "\xFF\xFE" + utf16le(u"<r>\u00E9\u4E2D\u4E2E</r>"));
    EXPECT_EQ(wide.ExternalEncoding(), seUTF16LE);
    EXPECT_EQ(wide.Root()->ValueDirect(), "\xE9??");
    EXPECT_EQ(losses, 1);

    // A UTF-16 file that declares UTF-8 is still read as UTF-16, and comes back as it
    // went out.
    TXmlDocument utf8_side;
    utf8_side.SetUtf8Encoded(true);
    load(utf8_side,
         "\xFF\xFE" +
             utf16le(u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><r>\u4E2D\U0001F600</r>"));
    EXPECT_EQ(utf8_side.Root()->ValueDirect(), "\xE4\xB8\xAD\xF0\x9F\x98\x80");
    const std::string bytes = saved(utf8_side);
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    TXmlDocument reread;
    reread.SetUtf8Encoded(true);
    load(reread, bytes);
    EXPECT_EQ(reread.Root()->ValueDirect(), utf8_side.Root()->ValueDirect());
}

TEST(XmlLoadAndSave, Files)
{
    const QString path = QString::fromStdString(testing::TempDir()) + "/tarvek_xml_file.xml";
    TXmlDocument document("parts");
    document.Root()->NodeNew("part")->AttributeAdd("name", "Bracket <A>");
    document.SaveToFile(path);
    TXmlDocument loaded;
    loaded.LoadFromFile(path);
    EXPECT_EQ(loaded.Root()->Nodes(0)->AttributeByName("name"), "Bracket <A>");
    EXPECT_EQ(message_of([&] { loaded.LoadFromFile(path + ".missing"); }).substr(0, 16),
              "Cannot open file");
    std::remove(path.toStdString().c_str());
}

TEST(XmlLoadAndSave, EventsAndAbort)
{
    const std::string text = "<r><a/><b><c/></b></r>";
    TXmlDocument document;
    std::vector<std::string> news;
    std::vector<std::string> loaded;
    std::vector<int64_t> progress;
    document.OnProgress = [&](fw::TObject*, int64_t size) { progress.push_back(size); };
    document.ReadFromString(text); // the Clear of a parse keeps OnProgress
    document.OnNodeNew = [&](fw::TObject* sender, TXmlNode* node) {
        EXPECT_EQ(sender, &document);
        news.push_back(node->Name());
    };
    document.OnNodeLoaded = [&](fw::TObject*, TXmlNode* node) { loaded.push_back(node->Name()); };
    progress.clear();
    document.ReadFromString(text);
    EXPECT_EQ(news, (std::vector<std::string>{"r", "a", "b", "c"}));
    EXPECT_EQ(loaded, (std::vector<std::string>{"a", "c", "b", "r"}));
    EXPECT_EQ(progress.front(), 0);
    EXPECT_EQ(progress.back(), static_cast<int64_t>(text.size()));

    news.clear();
    document.OnNodeNew = [&](fw::TObject*, TXmlNode* node) {
        news.push_back(node->Name());
        if (node->Name() == "b")
            document.SetAbortParsing(true);
    };
    document.ReadFromString(text);
    EXPECT_EQ(news, (std::vector<std::string>{"r", "a", "b"}));
    EXPECT_TRUE(document.AbortParsing());
    EXPECT_EQ(document.Root()->NodeCount(), 2); // what was read stays
}

TEST(XmlEntities, DoctypeAndResolution)
{
    TXmlDocument document;
    document.ReadFromString("<!DOCTYPE r SYSTEM \"r.dtd\" [\n"
                            "  <!ENTITY e \"<b>bold</b>\">\n"
                            "  <!ENTITY t 'plain'>\n"
                            "  <!ELEMENT r ANY>\n"
                            "]>\n"
                            "<r k=\"&t;&u;&amp\">one &e; two</r>");
    TXmlNode* doctype = document.RootNodeList()->Nodes(0);
    EXPECT_EQ(doctype->ElementType(), xeDoctype);
    EXPECT_EQ(doctype->Name(), "r");
    EXPECT_EQ(doctype->ValueDirect(), "SYSTEM \"r.dtd\"");
    ASSERT_EQ(doctype->NodeCount(), 3);
    EXPECT_EQ(doctype->Nodes(0)->ElementType(), xeEntity);
    EXPECT_EQ(doctype->Nodes(0)->Name(), "e");
    EXPECT_EQ(doctype->Nodes(2)->ElementType(), xeElement);
    EXPECT_EQ(document.EntityByName("t"), "plain");

    document.ResolveEntityReferences();
    TXmlNode* root = document.Root();
    EXPECT_EQ(root->ValueDirect(), "one ");
    ASSERT_EQ(root->NodeCount(), 2);
    EXPECT_EQ(root->Nodes(0)->Name(), "b");
    EXPECT_EQ(root->Nodes(0)->ValueDirect(), "bold");
    EXPECT_EQ(root->Nodes(1)->ElementType(), xeCharData);
    EXPECT_EQ(root->Nodes(1)->ValueDirect(), " two");
    // Known entities are replaced, unknown ones and a lone "&" stay as written.
    EXPECT_EQ(root->AttributeValue(0), "plain&u;&amp");
}

TEST(XmlHostileInput, StaysBounded)
{
    // Deep nesting is a parse error, not a stack overflow.
    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<a>";
    TXmlDocument document;
    EXPECT_EQ(message_of([&] { document.ReadFromString(deep); }),
              "Elements nested too deeply in element a (line 1, column 1537)");

    // An entity that names itself is not expanded inside itself.
    document.ReadFromString("<!DOCTYPE r [<!ENTITY a \"<x>&a;</x>\">]><r>&a;</r>");
    document.ResolveEntityReferences();
    TXmlNode* x = document.Root()->Nodes(0);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->ValueDirect(), "&a;");

    // Entities that multiply one another stop at a fixed size.
    std::string laughs = "<!DOCTYPE r [<!ENTITY l0 \"<x/>\">";
    for (int level = 1; level <= 8; ++level) {
        laughs += "<!ENTITY l" + std::to_string(level) + " \"<y>";
        for (int i = 0; i < 10; ++i)
            laughs += "&l" + std::to_string(level - 1) + ";<z/>";
        laughs += "</y>\">";
    }
    laughs += "]><r>&l8;</r>";
    document.ReadFromString(laughs);
    EXPECT_EQ(message_of([&] { document.ResolveEntityReferences(); }),
              "Too many entity expansions");
}

}
