// Calls of a calibration app named by the caller: an adjustment and the
// read of its measurement coefficients; and GetZxCodeDesc, the status code
// and text of an answer.
#include <cstring>

#include "mqtt/device_service.h"
#include "mqtt/service_call.h"
#include "wire/fields.h"
#include "wire/json.h"
#include "wire/numbers.h"
#include "wire/text.h"

namespace ttu::mqtt {

namespace {

constexpr int kCalibrationTimeoutMs = 3000;

// The target app comes with the call (peer null); text tokens, the
// answer's status is read by the fillers.
const ServiceCall kAdjust{nullptr,       "action",        "DBG_ACTION",    TopicOrder::OperatorFirst,
                          Shape::Object, TokenKind::Text, StatusRule::None};
const ServiceCall kGetCoeff{nullptr,       "get",           "DBG_GetCoeff",  TopicOrder::OperatorFirst,
                            Shape::Object, TokenKind::Text, StatusRule::None};

constexpr wire::Field kCoeff[] = {TTU_TEXT(TJcCoeff, name), TTU_TEXT(TJcCoeff, reg_addr),
                                  TTU_TEXT(TJcCoeff, value)};

}  // namespace

int TakeAdjustAnswer(const cJSON *answer) {
  if (wire::IsNulText(cJSON_GetObjectItem(answer, "status"))) return 0;
  const char *status = wire::Text(answer, "status");
  if (!status) return 1;
  return strcmp(status, "OK") == 0 || strcmp(status, "ok") == 0 ? 1 : 0;
}

int TakeCoeffAnswer(const cJSON *answer, TJcCoeff *coeffs, int *count) {
  const cJSON *array = wire::Array(answer, "body");
  *count = array ? wire::ReadEntries(array, coeffs, sizeof(TJcCoeff), TTU_JC_COEFF_MAX, kCoeff) : 0;
  return 1;
}

}  // namespace ttu::mqtt

using namespace ttu::mqtt;

extern "C" {

TTU_API int MQTT_JcAPP_Adjust(const char *target, int type) {
  if (!target) return 0;
  return RunServiceCall(
      kAdjust, kCalibrationTimeoutMs,
      [&](Request &r) {
        cJSON *body = cJSON_AddObjectToObject(r.object, "body");
        cJSON_AddNumberToObject(body, "nAdjustAcType", type);
        return true;
      },
      [](const cJSON *answer, ttu::wire::Verdict) { return TakeAdjustAnswer(answer); }, target);
}

TTU_API int MQTT_JcAPP_GetCoeff(const char *target, TJcCoeff *coeffs, int *count) {
  if (count) *count = 0;
  if (!target || !coeffs || !count) return 0;
  return RunServiceCall(
      kGetCoeff, kCalibrationTimeoutMs,
      [](Request &r) { return cJSON_AddObjectToObject(r.object, "body") != nullptr; },
      [&](const cJSON *answer, ttu::wire::Verdict) {
        return TakeCoeffAnswer(answer, coeffs, count);
      },
      target);
}

TTU_API char *GetZxCodeDesc(const cJSON *answer, TZxCodeDesc *out) {
  if (!answer || !out) return nullptr;
  out->statusCode = ttu::wire::Int32Member(answer, "statusCode").value_or(0);
  const char *desc = ttu::wire::Text(answer, "statusDesc");
  if (!desc) desc = ttu::wire::Text(answer, "status");
  if (!desc) return nullptr;
  ttu::CopyTerminated(out->statusDesc, desc);
  return out->statusDesc;
}

}  // extern "C"
