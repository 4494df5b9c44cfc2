/*
 * Tests the numbered text table, the Windows-1251 codec and the preparation of typed names into
 * 8-bit bytes. Texts::Text looks up a text by number and language index. Transliterate rewrites
 * Cyrillic bytes as Latin in one mode only. PrepareName combines these and asks a confirm callback
 * before it returns a name that differs from what was typed. The tests pin the fallback for
 * unknown language indices, folding against strict encoding, the transliteration table, and when
 * the question is asked.
 */
#include <gtest/gtest.h>

#include "FakePrompts.h"
#include "i18n/Texts.h"
#include "i18n/Transliteration.h"
#include "i18n/Codec1251.h"

using namespace corvex;

// Index 1 gives the English text, while -1 and 7 both fall back to index 2's text. Numbers 0 and
// 609 have no text in any of the three languages.
TEST(Texts, LanguageRule) {
    EXPECT_EQ(Texts::Text(322, 1), QStringLiteral("Do you want to Reset to Factory Settings?"));
    const QString bg = Texts::Text(322, 0), lt = Texts::Text(322, 2);
    EXPECT_FALSE(bg.isEmpty());
    EXPECT_NE(bg, lt);
    EXPECT_EQ(Texts::Text(322, -1), lt);  // no selection: Lithuanian
    EXPECT_EQ(Texts::Text(322, 7), lt);
    for (int lang : {0, 1, 2}) {
        EXPECT_TRUE(Texts::Text(0, lang).isEmpty());
        EXPECT_TRUE(Texts::Text(609, lang).isEmpty());
    }
    EXPECT_EQ(Texts::LanguageId(0), 1026);
    EXPECT_EQ(Texts::LanguageId(1), 2057);
    EXPECT_EQ(Texts::LanguageId(-1), 1063);
}

TEST(Codec1251, FoldedKeepsLithuanianWordsReadable) {
    // The capture file is 8-bit: Lithuanian letters become their base letters, not '?'.
    EXPECT_EQ(cp1251::EncodeFolded(QStringLiteral("Įrenginys neatsakė: ryšys nutrūko, žinutė")),
              QByteArray("Irenginys neatsake: rysys nutruko, zinute"));
    // ✓ has no 1251 byte and no base letter to fold to, so the folded form ends in '?', exactly as
    // the strict encoder writes it.
    EXPECT_EQ(cp1251::EncodeFolded(QStringLiteral("Връзка ✓")), cp1251::Encode(QStringLiteral("Връзка ?")));
    EXPECT_EQ(cp1251::Encode(QStringLiteral("š")), QByteArray("?"));  // frames and files keep the strict form
}

// Each name is encoded to 1251 bytes first, because Transliterate works on bytes. Capitals that
// map to two letters come out all upper case, as in Ц→TS and Ж→ZH, and щъркел gives shtarkel
// through Щ→sht and Ъ→a.
TEST(Transliteration, Table) {
    const struct { const char* from; const char* to; } cases[] = {
        {"Асансьор", "Asansyor"}, {"ЖИВОТ", "ZHIVOT"}, {"щъркел", "shtarkel"},
        {"Цвят Юг Яма", "TSvyat YUg YAma"}, {"Lift 3", "Lift 3"},
        // Э and Ё, typed on a Russian layout, become Latin too; Ы stays as it is.
        {"Ёлка Эхо", "YOlka Eho"}, {"Ыы Ээ Ёё", "Ыы Ee YOyo"},
    };
    for (const auto& c : cases) {
        const QByteArray in = cp1251::Encode(QString::fromUtf8(c.from));
        EXPECT_EQ(cp1251::Decode(Transliterate(in, 1)), QString::fromUtf8(c.to)) << c.from;
        // Only mode 1 transliterates; modes 0, 2 and 5 return the input bytes unchanged.
        for (int mode : {0, 2, 5}) EXPECT_EQ(Transliterate(in, mode), in);
    }
}

// Only a changed result is put to the user. The comma in "Lift 3, Door" becomes a space, leaving
// two spaces in a row. A declined question gives nullopt, Ы passes unchanged with no question, and
// ą, which is not in 1251, becomes '?' after one question.
TEST(Transliteration, PrepareNameAsksOnlyWhenSomethingChanged) {
    Texts texts;
    test::FakePrompts prompts;
    // Every question goes through the fake, which records it in questions and answers it from its
    // answers list.
    const ConfirmFn confirm = [&prompts](const QString& q) { return prompts.Confirm(q); };
    EXPECT_EQ(PrepareName(QStringLiteral("Lift 3 Door"), confirm, texts), QByteArray("Lift 3 Door"));
    EXPECT_TRUE(prompts.questions.isEmpty());

    EXPECT_EQ(PrepareName(QStringLiteral("Lift 3, Door"), confirm, texts), QByteArray("Lift 3  Door"));
    ASSERT_EQ(prompts.questions.size(), 1);
    EXPECT_EQ(prompts.questions[0],
              QStringLiteral("Entered text should be Latin. Would you like exchange with Latin - Lift 3  Door?"));

    prompts.answers = {false};
    // The answer list set just above holds one refusal, so this Cyrillic name is declined and no
    // name is returned.
    EXPECT_EQ(PrepareName(QStringLiteral("Асансьор"), confirm, texts), std::nullopt);
    prompts.questions.clear();
    EXPECT_EQ(PrepareName(QStringLiteral("Ы"), confirm, texts), cp1251::Encode(QStringLiteral("Ы")));
    EXPECT_TRUE(prompts.questions.isEmpty());
    EXPECT_EQ(PrepareName(QStringLiteral("Liftą"), confirm, texts), QByteArray("Lift?"));  // not in 1251
    EXPECT_EQ(prompts.questions.size(), 1);
}
