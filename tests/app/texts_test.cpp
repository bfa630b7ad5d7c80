// Every Japanese text of the program converts back to what it is meant to say.
#include <gtest/gtest.h>

#include "app/texts.h"
#include "platform/sjis.h"

namespace {

TEST(Texts, ShiftJisLiteralsSayWhatTheirCommentsSay) {
  const struct {
    const char* sjis;
    const char* utf8;
  } cases[] = {
      {texts::kWindowTitle, "霞渦３　- TRIAL VERSION -"},
      {texts::kMemoryError, "メモリ確保に失敗しました"},
      {texts::kLowColourWarning,
       "このゲームは、フルカラーでプレイすることを前提としているため、現在の設定では、正しくプレイできない場合がございます。"
       "\r\n設定をフルカラーに変更して、お楽しみ下さい。"},
      {texts::kDisplayError, "画面の初期化に失敗しました。\r\n申し訳ございませんが、ゲームを終了いたします。"},
  };
  for (const auto& c : cases) EXPECT_EQ(sjis::ToUtf8(c.sjis), c.utf8);
}

}  // namespace
