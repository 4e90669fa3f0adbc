#pragma once
// The response record of every game server request; each endpoint fills the fields it needs.
#include <string>
#include <vector>

struct WebRequestData {
    // The errcd of a reply whose "errcd" is there but not an integer.
    static constexpr int kUnreadableErrcd = -1;
    int errcd = 0;
    std::string userid;
    int kind = 0;
    std::string tick;
    int score = 0;
    int userrank = 0;
    std::vector<int> list_userid;
    std::vector<int> list_score;
    std::vector<std::string> list_username;
    // Time lists: 1 where a race replay verified the row's time (absent from older servers).
    std::vector<int> list_verified;
    int statuscd = 0;
    int retcode = 0;
    std::string lbname;
    std::string msg;
    int coin = 0;
    int drink = 0;
    int seq = 0;

    // Fills the record from a JSON body by exact key name; false when the body is not a JSON
    // object. Keys of the wrong type are left at their empty value, except "errcd", which then
    // reads as kUnreadableErrcd.
    bool FromJson(const std::string& body);
};
