#pragma once
// The services layer's registrations (toast, language listener, testing mode, analytics delivery)
// cleared at once, as at a fresh start (the end of a test session).
namespace sw {
void ResetServicesRegistrations();
}  // namespace sw
