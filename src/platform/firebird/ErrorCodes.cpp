#include "platform/firebird/ErrorCodes.h"

#include <algorithm>

namespace velmora::fb {

namespace {

struct CodeCategory {
    std::intptr_t code;
    ErrorCategory category;
};

constexpr CodeCategory kCategories[] = {
    {codes::login, ErrorCategory::Access},
    {codes::noPrivilege, ErrorCategory::Access},
    {codes::ioError, ErrorCategory::Connection},
    {codes::unavailable, ErrorCategory::Connection},
    {codes::badDbFormat, ErrorCategory::Connection},
    {codes::wrongOds, ErrorCategory::Connection},
    {codes::networkError, ErrorCategory::Connection},
    {codes::netConnectError, ErrorCategory::Connection},
    {codes::badConnString, ErrorCategory::Connection},
    {codes::alreadyOpened, ErrorCategory::Connection},
    {codes::relationUnknown, ErrorCategory::MissingObject},
    {codes::fieldUnknown, ErrorCategory::MissingObject},
    {codes::procedureUnknown, ErrorCategory::MissingObject},
};

}  // namespace

ErrorCategory errorCategory(const std::vector<std::intptr_t>& codes)
{
    for (std::intptr_t code : codes)
        for (const CodeCategory& c : kCategories)
            if (c.code == code)
                return c.category;
    return ErrorCategory::Database;
}

bool isWriteRefusal(const std::vector<std::intptr_t>& codes)
{
    static constexpr std::intptr_t refusals[] = {codes::deadlock,    codes::lockConflict, codes::updateConflict,
                                                 codes::lockTimeout, codes::noPrivilege,  codes::readOnlyDatabase};
    return std::any_of(codes.begin(), codes.end(), [](std::intptr_t code) {
        return std::find(std::begin(refusals), std::end(refusals), code) != std::end(refusals);
    });
}

bool isConnectionGone(const std::vector<std::intptr_t>& codes)
{
    static constexpr std::intptr_t gone[] = {codes::shutdown,      codes::connLost,         codes::netReadError,
                                             codes::netWriteError, codes::lostDbConnection, codes::cancelled,
                                             codes::attShutdown,   codes::networkError};
    return std::any_of(codes.begin(), codes.end(), [](std::intptr_t code) {
        return std::find(std::begin(gone), std::end(gone), code) != std::end(gone);
    });
}

}  // namespace velmora::fb
