// The topic grammar and the filter matcher: the input is a topic, or a
// filter and a topic separated by a NUL byte.
#include <cstdint>
#include <cstring>
#include <string>

#include "ttuapp/dbc.h"
#include "ttuapp/mqtt.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string input(reinterpret_cast<const char *>(data), size);
  const size_t nul = input.find('\0');
  const std::string topic = nul == std::string::npos ? input : input.substr(nul + 1);
  const std::string filter = nul == std::string::npos ? "+/+/JSON/#" : input.substr(0, nul);
  const std::string t = topic.substr(0, topic.find('\0'));

  TTitleDef def;
  GetTitleDefine(t.c_str(), &def);
  char joined[TTU_TITLE_LEVELS * TTU_TITLE_TAG_LEN + 16] = {0};
  TitleDef2String(&def, joined);
  CheckTTUTopic(t.c_str());
  for (int i = -1; i <= TTU_TITLE_LEVELS; ++i) {
    (void)GetTTUTopicItemTag(i);
    (void)GetTTUTopicItemType(i);
  }
  (void)ConvertTopicFromRequestToResponse(t.c_str());
  (void)s_mqtt_topic_eaqul(filter.c_str(), t.c_str());
  return 0;
}
