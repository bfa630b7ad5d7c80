// Message lines: every token that is neither a keyword nor a macro name is
// one line of the message window, with an optional voice file and speaker.
#include <cstring>
#include <string>
#include <string_view>

#include "platform/sjis.h"
#include "script/compiler_texts.h"
#include "script/scenario_compiler.h"
#include "script/script_engine.h"

namespace ct = compiler_texts;

namespace {

// 「 and （ open the text of a message line.
bool OpensText(std::string_view text, size_t at) {
  return at + 1 < text.size() && static_cast<unsigned char>(text[at]) == 0x81 &&
         (static_cast<unsigned char>(text[at + 1]) == 0x75 || static_cast<unsigned char>(text[at + 1]) == 0x69);
}

}  // namespace

int ScenarioCompiler::AddShownText(const char* text) {
  // The string table cannot hold an empty entry; the writer stores a blank,
  // which the player sees, so the writer of the script is told.
  if (text[0] == '\0') Log(ct::kEmptyMessage, true);
  return AddText(text, TextUse::Plain);
}

int ScenarioCompiler::CompileMessageLine(const char* token) {
  std::string_view rest(token, std::strlen(token));
  std::string_view voice;
  std::string_view speaker;
  // The voice file's name is the first eight bytes. A shorter token, or one
  // whose eighth byte would cut a character in two, is plain text that
  // merely begins with a w.
  const size_t voiceLength = static_cast<size_t>(kVoiceNameLength);
  if (!rest.empty() && (rest[0] == 'w' || rest[0] == 'W') && rest.size() >= voiceLength &&
      !sjis::SplitsChar(rest.data(), rest.size(), voiceLength)) {
    voice = rest.substr(0, voiceLength);
    rest.remove_prefix(voiceLength);
  }
  if (rest.size() >= 2 && rest[0] == '@' && rest[1] == '!') {
    rest.remove_prefix(2);
  } else {
    // Character by character: the bracket's bytes can also stand across
    // the trail byte of one character and the next byte.
    for (size_t at = 0; at < rest.size(); at += sjis::CharLength(rest.data(), rest.size(), at)) {
      if (OpensText(rest, at)) {
        speaker = rest.substr(0, at);
        rest.remove_prefix(at);
        break;
      }
    }
  }
  // The message window keeps the name in a field of kMaxSpeakerName bytes.
  if (speaker.size() > static_cast<size_t>(kMaxSpeakerName)) {
    LogToken(token, ct::kSpeakerTooLong);
    return 0;
  }

  const std::string voiceText(voice);
  const std::string speakerText(speaker);
  const std::string text(rest);
  // An empty speaker (a line that starts with its bracket) is no speaker.
  uint8_t opcode = OpMessage;
  if (!voice.empty() && !speaker.empty()) {
    opcode = OpMessageVoiceName;
  } else if (!voice.empty()) {
    opcode = OpMessageVoice;
  } else if (!speaker.empty()) {
    opcode = OpMessageName;
  }
  if (!EmitByte(opcode)) return 0;
  if (!voice.empty() && !AddText(voiceText.c_str(), TextUse::Plain)) return 0;
  if (!speaker.empty() && !AddText(speakerText.c_str(), TextUse::Plain)) return 0;
  if (!AddShownText(text.c_str())) return 0;
  return PutOperand(OperandKind::MessageNumber, static_cast<uint32_t>(messageCounter++));
}
