#pragma once
// Site-wide answers: the campaign-notice flag ("/Info/IsShowInfo"), the share domain
// ("/Info/ShareDomain"), banners per position ("/Ad/AdSwitch") and the update manifest
// ("/update/ios/versioninfo.json").

#include "server/RouteTable.h"

#include "server/RecordWriter.h"
#include "server/ServerState.h"

namespace mirthly::server {

class SiteRoutes {
 public:
  static void install(RouteTable& routes, ServerState& state);
  // The manifest with "{{host}}" expanded in its texts.
  static Json expandedManifest(const Json& manifest, const RecordWriter& writer);
};

}  // namespace mirthly::server
