// What the XML library's tests share.
#ifndef VISTREL_TESTS_XML_TEST_SUPPORT_H
#define VISTREL_TESTS_XML_TEST_SUPPORT_H

#include <string>

#include "framework/sysutils.h"

namespace xml_test {

// The message of the exception of type Error (or derived from it) that the call raises,
// or "(none)"; any other exception passes on.
template <typename Error = fw::Exception, typename Call>
std::string message_of(Call call)
{
    try {
        call();
    } catch (const Error& error) {
        return error.Message().toStdString();
    }
    return "(none)";
}

}

#endif
