#pragma once
// Hands the Quorel, Kiwoom and Kyobo cores to the broker core factory, which cannot depend on
// the back ends. The program calls it once at start-up, before the login window asks for a core.

namespace OpenApi::Brokers {

void RegisterBrokerCores();

}  // namespace OpenApi::Brokers
