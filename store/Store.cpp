/*
 * Builds the file accessors on one data root and hands three of them to the settings loader.
 */
#include "store/Store.h"

#include "store/SettingsLoader.h"

namespace qv {

Store::Store(const DataRoot& r, const Clock& c, const Config& config)
    : root(r),
      clock(c),
      settings(r),
      messages(r, config),
      ingredients(r, c),
      bottles(r),
      anomalies(r, c),
      dailyEvents(r, c),
      minuteMap(r, c),
      balanceLogs(r, c),
      printJobs(r, c),
      labelLayout(r),
      handshake(r),
      testPanel(r),
      bottleCal(r) {}

void Store::loadMachineSettings(MachineTables& tables) {
    SettingsLoaderSources sources = loaderSources(settings, ingredients, bottleCal);
    // The qv:: is needed: inside the class the plain name finds this member, which hides the free
    // function.
    qv::loadMachineSettings(tables, sources);
}

}  // namespace qv
