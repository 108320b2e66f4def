// Answers of the device service and the calibration app, and frame_ctrl
// notifications: the input is a JSON text, read by every device-service
// filler, the calibration fillers, GetZxCodeDesc and the frame_ctrl callback.
#include <cstdint>
#include <string_view>

#include "mqtt/device_service.h"
#include "ttuapp/mqtt.h"
#include "wire/json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  ttu::wire::Json json =
      ttu::wire::Parse(std::string_view(reinterpret_cast<const char *>(data), size));
  if (!json) return 0;
  using ttu::mqtt::EsdkQuery;
  for (int i = 0; i < static_cast<int>(EsdkQuery::Count); ++i)
    ttu::mqtt::TakeEsdkAnswer(static_cast<EsdkQuery>(i), json.get());
  static TJcCoeff coeffs[TTU_JC_COEFF_MAX];
  int count = 0;
  ttu::mqtt::TakeAdjustAnswer(json.get());
  ttu::mqtt::TakeCoeffAnswer(json.get(), coeffs, &count);
  TZxCodeDesc desc;
  GetZxCodeDesc(json.get(), &desc);
  TTitleDef title;
  GetTitleDefine("app2/notify/event/*/frame_ctrl", &title);
  OnMqttUserCb_Mgnt_Frame(&title, json.get());
  return 0;
}
