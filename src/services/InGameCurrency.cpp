/*
 * Reads, changes and stores the coin balance through GamePreferences, so wallet objects share one
 * value. Adding and deducting follow the same order: compute the new balance, store it, report it
 * to analytics, then run the caller's callback. Reporting errors derived from std::exception are
 * logged and leave the stored balance as it is.
 */
#include "services/InGameCurrency.h"

#include <exception>

#include "platform/Log.h"
#include "platform/SafeCall.h"
#include "sdk/QuorvelManager.h"
#include "services/DeveloperMode.h"
#include "services/GamePreferences.h"
#include "services/Toast.h"
#include "services/analytics/GameAnalyzer.h"

namespace sw {
namespace {

// Source reaches only the publisher SDK; the analytics event's "source" parameter is filled from
// SubSource.
void Report(const char* eventName, FlowType flow, int amount, const std::string& Source,
            const std::string& SubSource) {
  GameAnalyzer::LogTheEvent(eventName, {Parameter("virtual_currency_name", "Coin"),
                                        Parameter("value", amount), Parameter("source", SubSource)});
  if (auto* q = QuorvelManager::instance.get())
    q->QuorvelResourceLog(flow, Source, SubSource, "Coins", amount, 0);
}

// A caller's continuation must not take the wallet (or the update) down with it.
template <class F>
void Call(const char* what, F&& f) {
  SafeCall([&] { return std::string("wallet ") + what + " callback"; }, f);
}

}  // namespace

InGameCurrency::InGameCurrency() {
  if (GamePreferences::Addcurrencyfirsttime() != 0) return;
  if (DeveloperMode::isDeveloperMode)
    AddCurrency(100000, "", "", 0, nullptr);
  else
    AddCurrency(500, "First_Open", "First_Open", 0, nullptr);
  // Set after the grant, so an exception while storing the coins leaves the flag at 0 and the next
  // wallet created tries again.
  GamePreferences::SetAddcurrencyfirsttime(1);
}

int32_t InGameCurrency::CurrentCurrencyAmount() const { return GamePreferences::Ingamecurrency(); }

void InGameCurrency::AddCurrency(int amount, const std::string& Source, const std::string& SubSource,
                                 int /*CurrentLevelNo*/, std::function<void(int32_t)> callBack) {
  // The balance is a 32-bit signed number with no upper bound check; wrap as two's complement
  // rather than overflow (undefined behaviour).
  int32_t balance = static_cast<int32_t>(static_cast<uint32_t>(GamePreferences::Ingamecurrency()) +
                                         static_cast<uint32_t>(amount));
  // Stored before reporting, so the coins are kept even when analytics throws.
  GamePreferences::SetIngamecurrency(balance);
  try {
    Report("earn_virtual_currency", FlowType::Source, amount, Source, SubSource);
  } catch (const std::exception& e) {
    Debug::LogError(std::string("earn_virtual_currency not sent: ") + e.what());
  }
  if (callBack) Call("add", [&] { callBack(balance); });
}

void InGameCurrency::DeductCurrency(int amount, const std::string& Source, const std::string& SubSource,
                                    int /*CurrentLevelNo*/, std::function<void(int32_t)> callBackSuccess,
                                    std::function<void()> callBackFailed) {
  int32_t balance = GamePreferences::Ingamecurrency();
  // A price equal to the balance passes: 500 less 500 stores 0, while 499 coins against a price of
  // 500 take the failure path.
  if (balance < amount) {
    // The player is told why the offer did not go through; the offer itself decides what follows.
    Toast::Show("not_enough_coins");
    if (callBackFailed) Call("deduct failure", [&] { callBackFailed(); });
    return;
  }
  // Same unsigned route as in AddCurrency, which keeps the subtraction defined for any pair of
  // values.
  balance = static_cast<int32_t>(static_cast<uint32_t>(balance) - static_cast<uint32_t>(amount));
  GamePreferences::SetIngamecurrency(balance);
  try {
    Report("spend_virtual_currency", FlowType::Sink, amount, Source, SubSource);
  } catch (const std::exception& e) {
    Debug::LogError(std::string("spend_virtual_currency not sent: ") + e.what());
  }
  // Receives the balance this call stored, without reading the preferences again.
  if (callBackSuccess) Call("deduct", [&] { callBackSuccess(balance); });
}

}  // namespace sw
