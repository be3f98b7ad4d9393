// A small network scripted through the platform's test seam for as long as the object
// lives (the empty network again after): the domain "Workgroup" lists the servers
// "\\srv" and "\\locked"; "\\srv" lists the share "\\srv\data" ("shared data");
// "\\locked" refuses to be listed with ERROR_ACCESS_DENIED. The object stays where it
// is made: the entries point into it.
#ifndef TEST_SUPPORT_SCRIPTED_NETWORK_H
#define TEST_SUPPORT_SCRIPTED_NETWORK_H

#include "platform/volumes.h"

namespace test_support {

class ScriptedNetwork {
public:
    ScriptedNetwork()
        : entries{
              {nullptr, resource(RESOURCEDISPLAYTYPE_DOMAIN, RESOURCEUSAGE_CONTAINER, domain_name),
               0},
              {domain_name,
               resource(RESOURCEDISPLAYTYPE_SERVER, RESOURCEUSAGE_CONTAINER, server_name), 0},
              {server_name,
               resource(RESOURCEDISPLAYTYPE_SHARE, RESOURCEUSAGE_CONNECTABLE, share_name, comment),
               0},
              {domain_name,
               resource(RESOURCEDISPLAYTYPE_SERVER, RESOURCEUSAGE_CONTAINER, locked_name),
               ERROR_ACCESS_DENIED},
          }
    {
        platform_set_network_for_testing(entries, kEntries);
    }
    ~ScriptedNetwork() { platform_set_network_for_testing(nullptr, 0); }
    ScriptedNetwork(const ScriptedNetwork&) = delete;
    ScriptedNetwork& operator=(const ScriptedNetwork&) = delete;

    char domain_name[sizeof "Workgroup"] = "Workgroup";
    char server_name[sizeof "\\\\srv"] = "\\\\srv";
    char share_name[sizeof "\\\\srv\\data"] = "\\\\srv\\data";
    char locked_name[sizeof "\\\\locked"] = "\\\\locked";
    char comment[sizeof "shared data"] = "shared data";
    // The domain, the server, its share, the locked server.
    static constexpr size_t kEntries = 4;
    const PlatformNetworkEntry entries[kEntries];

private:
    static NETRESOURCEA resource(DWORD display_type, DWORD usage, char* remote,
                                 char* note = nullptr)
    {
        NETRESOURCEA record{};
        record.dwScope = RESOURCE_GLOBALNET;
        record.dwDisplayType = display_type;
        record.dwUsage = usage;
        record.lpRemoteName = remote;
        record.lpComment = note;
        return record;
    }
};

}

#endif
