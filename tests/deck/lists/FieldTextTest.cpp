#include "lists/FieldText.h"

#include <gtest/gtest.h>

namespace quorvals {
namespace {

TEST(FieldText, HtmlFieldsAsTextToDrawAndAnswerToType) {
    const struct {
        const char* html;
        const char* text;
        const char* answer;
    } cases[] = {
        {"<b>Rome</b>", "Rome", "Rome"},
        {"  two\n  words\t", "two words", "two words"}, // blanks in markup are one space
        {"one<br>two", "one\ntwo", "one two"},
        {"one<BR/><br />two", "one\n\ntwo", "one two"},
        {"<div>one</div><div>two</div>", "one\ntwo", "one two"},
        {"<p>one </p>\n<p> two</p><ul><li>three</li></ul>", "one\ntwo\nthree", "one two three"},
        {"a&nbsp;b", "a\u00A0b", "a b"},
        {"Bern &amp; Z&uuml;rich &lt;CH&gt;", "Bern & Z\u00FCrich <CH>", "Bern & Z\u00FCrich <CH>"},
        {"&#x4E00;&#20108;&Eacute;&Omega;", "\u4E00\u4E8C\u00C9\u03A9", "\u4E00\u4E8C\u00C9\u03A9"},
        {"&unknown; &amp &#xZZ; &", "&unknown; &amp &#xZZ; &", "&unknown; &amp &#xZZ; &"},
        {"cat[sound:cat.mp3]", "cat", "cat"},
        {"[sound:only.mp3]", "", ""},
        {"日本語[にほんご]", "日本語[にほんご]", "日本語[にほんご]"}, // no filter: no ruby
        {"x[n] a[0]", "x[n] a[0]", "x[n] a[0]"},
        {"x<!-- a <b> comment -->y<style>p { color: red }</style>z", "xyz", "xyz"},
        {"<span style=\"a>b\">in</span>", "in", "in"}, // a ">" quoted in an attribute
        {"1 < 2 and <3", "1 < 2 and <3", "1 < 2 and <3"},
        {"  \n ", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.html);
        const FieldContent content = fieldContentOfHtml(QString::fromUtf8(c.html));
        EXPECT_EQ(content.text.toStdString(), c.text);
        EXPECT_EQ(content.answer.toStdString(), c.answer);
    }
}

// Ruby as the template filters read it: kanji: and furigana: the base, kana: the reading.
TEST(FieldText, RubyAsTheFiltersReadIt) {
    const struct {
        const char* html;
        const char* base;
        const char* reading;
    } cases[] = {
        {"日本語[にほんご]", "日本語", "にほんご"},
        {"日本語[にほんご]を 勉強[べんきょう]する", "日本語を勉強する", "にほんごをべんきょうする"},
        {"<b>漢字</b>[かんじ]", "漢字", "かんじ"},
        {"a [b] c[]", "a [b] c[]", "a [b] c[]"}, // no base, or no reading: no ruby
        {"[...]", "[...]", "[...]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.html);
        const QString html = QString::fromUtf8(c.html);
        EXPECT_EQ(fieldContentOfHtml(html, Ruby::Base).text.toStdString(), c.base);
        EXPECT_EQ(fieldContentOfHtml(html, Ruby::Reading).text.toStdString(), c.reading);
    }
}

TEST(FieldText, ImagesAndSoundsAreNamedInOrder) {
    const FieldContent content =
        fieldContentOfHtml("<img src=\"a&amp;b.png\"><IMG class=x SRC='two words.jpg'>[sound:s.mp3]"
                           "<img alt=\"no source\"><img src=c[1].svg>");
    EXPECT_EQ(content.images, (QStringList{"a&b.png", "two words.jpg", "c[1].svg"}));
    EXPECT_EQ(content.sounds, QStringList{"s.mp3"});
    EXPECT_EQ(content.text, QString());
}

TEST(FieldText, PlainTextReadsOnlySoundsAndRuby) {
    const FieldContent content =
        fieldContentOfText("<b>x</b> &amp;\n漢字[かんじ] [sound:k.mp3] ", Ruby::Base);
    EXPECT_EQ(content.text.toStdString(), "<b>x</b> &amp;\n漢字");
    EXPECT_EQ(content.answer.toStdString(), "<b>x</b> &amp; 漢字");
    EXPECT_EQ(fieldContentOfText("x[n]").text.toStdString(), "x[n]");
    EXPECT_EQ(content.sounds, QStringList{"k.mp3"});
}

// Every step is one pass: fields that would make a search start again at each character. At
// this length such a search would take hours, far past the time ctest gives deck_tests.
TEST(FieldText, LongFieldsTakeTimeInProportion) {
    const qsizetype size = 4'000'000;
    for (const QString& field :
         {QString(size, '['), QString("a[") + QString(size, ']'), QString(size, '&'),
          QString(size, '<'), QString("<a \"") + QString(size, 'x')})
        EXPECT_FALSE(fieldContentOfHtml(field, Ruby::Reading).text.isEmpty())
            << field.left(8).toStdString();
}

} // namespace
} // namespace quorvals
