#pragma once
// The coin wallet. It keeps no state: the balance is always the stored "Ingamecurrency". Create one
// wherever coins are shown or changed; the first one ever created gives the first-open coins.
#include <cstdint>
#include <functional>
#include <string>

namespace sw {

class InGameCurrency {
 public:
  // Gives the first-open coins once per installation (500, or 100000 in developer mode).
  InGameCurrency();

  // The stored balance.
  int32_t CurrentCurrencyAmount() const;
  // Adds coins, logs the earning and calls back with the new balance (callBack may be empty).
  void AddCurrency(int amount, const std::string& Source, const std::string& SubSource, int CurrentLevelNo,
                   std::function<void(int32_t)> callBack);
  // Takes coins when the balance covers them (success with the new balance); otherwise only
  // callBackFailed runs and nothing is stored or logged.
  void DeductCurrency(int amount, const std::string& Source, const std::string& SubSource, int CurrentLevelNo,
                      std::function<void(int32_t)> callBackSuccess, std::function<void()> callBackFailed);
};

}  // namespace sw
