// Every Japanese text of the compiler converts back to what it is meant to say.
#include <gtest/gtest.h>

#include "platform/sjis.h"
#include "script/compiler_texts.h"

namespace {

namespace ct = compiler_texts;

// The compiler's texts are kept as Shift-JIS bytes, which cannot be read in the source; each is
// converted to UTF-8 and compared with its readable form. The list is kept by hand, so a new text
// is covered only once it has a row here.
TEST(CompilerTexts, ShiftJisLiteralsSayWhatTheirCommentsSay) {
  // Many rows are pieces that a token is put between, which is why they start or end with a
  // bracket. kOpenQuote, abc, kSearchFor and kNumberWarning make up the warning for abc, and the
  // line mark follows. The ranges, such as 0-799, are spelled out inside the texts, so a changed
  // table size needs a new text and a new row.
  const struct {
    const char* sjis;
    // This column is compared with the converter's UTF-8 output, so the compiler has to build
    // these literals as UTF-8 too.
    const char* utf8;
  } cases[] = {
      {ct::kOverflowOpen, "「 "},
      {ct::kOverflowClose, " 」を検索してください。　--- \"を囲み忘れている可能性があります。バッファオーバーフローのため強制終了します。 ---"},
      {ct::kTextLimit, "登録できるテキスト数に限界がきてしまいました。\r\nプログラムに変更を加える必要があると思われるので、連絡ください。"},
      {ct::kLabelLimit, "登録できるラベル数に限界がきてしまいました。\r\nプログラムに変更を加える必要があると思われるので、連絡ください。"},
      {ct::kFixupLimit, "登録できるジャンプラベル数に限界がきてしまいました。\r\nプログラムに変更を加える必要があると思われるので、連絡ください。"},
      {ct::kScriptMessageCaption, "スクリプトメッセージ"},
      {ct::kOpenQuote, "「"},
      {ct::kSearchFor, "」を検索してください。　--- "},
      {ct::kNumberWarning, "数値を指定する所に、それ以外の文字が使用されている可能性があります。 ---"},
      {ct::kFlagNumberOpen, "フラグ番号「"},
      {ct::kFlagNumberClose, "」が指定されています。 --- フラグ番号は「0-799」が有効です。 ---"},
      {ct::kFlagFault, "フラグの指定に誤りがあります。 ---"},
      {ct::kNotStringVar, "文字列フラグ以外が使用されている可能性があります。 ---"},
      {ct::kMissingImageOpen, "画像ファイル「"},
      {ct::kMissingImageClose, "」は存在しません。"},
      {ct::kUnusedImageClose, "」は、スクリプト内で使用されていません。"},
      {ct::kMissingLabelOpen, "飛び先ラベル「"},
      {ct::kMissingLabelClose, "」が発見できませんでした。"},
      {ct::kNoCgFolder, "CGフォルダが存在しない"},
      {ct::kLogOpening, "*** スクリプトコンパイル　エラー記録 開始 ***"},
      {ct::kLogClosing, "*** スクリプトコンパイル　エラー記録 終了 ***"},
      {ct::kAliasSameReplacementOpen, "WARNING : 別名で同一のフラグ「"},
      {ct::kAliasSameReplacementClose, "」が、Alias命令で登録されています。通常に動作しますが、特殊な場合を除き、混乱を招くおそれがありますので、やらないほうが無難です。"},
      {ct::kAliasSameNameOpen, "WARNING : 同一のAlias名「"},
      {ct::kAliasSameNameClose, "」が登録されています。通常に動作しますが、先に登録した方が優先されます。同一名の２回目以降は検索されることがないので、やる意味がありません。"},
      {ct::kProgress, "処理済みの行："},
      {ct::kNumberCut, "数値が範囲を超えています。下位の桁だけが書き込まれます。 ---"},
      {ct::kCgNumberOpen, "CG番号「"},
      {ct::kCgNumberClose, "」が指定されています。 --- CG番号は「0-599」が有効です。 ---"},
      {ct::kSceneNumberOpen, "シーン番号「"},
      {ct::kSceneNumberClose, "」が指定されています。 --- シーン番号は「0-99」が有効です。 ---"},
      {ct::kStringVarNumberOpen, "文字列フラグ番号「"},
      {ct::kStringVarNumberClose, "」が指定されています。 --- 文字列フラグ番号は「0-120」が有効です。 ---"},
      {ct::kCodeFull, "スクリプトが大きすぎるため、コンパイルできません。 --- コードと行情報の領域（各3000000バイト）を使い切りました。 ---"},
      {ct::kTokenMissingClose, "」の後に続くはずの値がありません。 --- スクリプトの終わりに達しました。 ---"},
      {ct::kEmptyName, "ファイル名が空になっています。 --- 画像・音・動画・フォントには名前を指定してください。 ---"},
      {ct::kEmptyLabel, "ラベル名が空になっています。 --- ラベルには名前を指定してください。 ---"},
      {ct::kAliasNameTooLong, "Alias名が長すぎます（39バイトまで）。 ---"},
      {ct::kAliasReplacementTooLong, "Aliasの置き換え文字列が長すぎます（9バイトまで）。 ---"},
      {ct::kAliasTableFull, "Alias命令で登録できる数（200）を超えました。"},
      {ct::kSpeakerTooLong, "名前が長すぎます（199バイトまで）。 ---"},
  };
  // The expected text is also the failure message, because the cases have no names.
  for (const auto& c : cases) EXPECT_EQ(sjis::ToUtf8(c.sjis), c.utf8) << c.utf8;
}

}  // namespace
