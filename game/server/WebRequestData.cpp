/*
 * Copies the known keys of a JSON reply into the record, checking each value's type first, so a
 * missing key keeps its field's default. List entries are appended, so a record is meant for a
 * single parse.
 */
#include "game/server/WebRequestData.h"

#include <nlohmann/json.hpp>

bool WebRequestData::FromJson(const std::string& body) {
    nlohmann::json j = nlohmann::json::parse(body, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return false;
    auto num = [&](const char* k, int& f) {
        auto it = j.find(k);
        if (it != j.end() && it->is_number_integer()) {
            auto v = it->get<long long>();
            // A number such as 3000000000 does not fit an int and is ignored, leaving the field as
            // it was.
            if (v >= INT32_MIN && v <= INT32_MAX) f = static_cast<int>(v);
        }
    };
    auto text = [&](const char* k, std::string& f) {
        auto it = j.find(k);
        if (it != j.end() && it->is_string()) f = it->get<std::string>();
    };
    auto ints = [&](const char* k, std::vector<int>& f) {
        auto it = j.find(k);
        if (it == j.end() || !it->is_array()) return;
        for (auto& e : *it)
            if (e.is_number_integer()) f.push_back(static_cast<int>(e.get<long long>()));
    };
    // A refusal must never read as success: an errcd that is present but not an integer the
    // record can hold is a failure, not the record's default 0.
    if (auto it = j.find("errcd"); it != j.end()) {
        // Set first because num leaves the field alone when it cannot use the value: "errcd": "0"
        // is a text and so gives -1.
        errcd = kUnreadableErrcd;
        num("errcd", errcd);
    }
    text("userid", userid);
    num("kind", kind);
    text("tick", tick);
    num("score", score);
    num("userrank", userrank);
    ints("list_userid", list_userid);
    ints("list_score", list_score);
    ints("list_verified", list_verified);
    // A name that is not a text is kept as an empty one, so later names keep their index: ["A",
    // null, "B"] leaves "B" at 2.
    if (auto it = j.find("list_username"); it != j.end() && it->is_array())
        for (auto& e : *it)
            list_username.push_back(e.is_string() ? e.get<std::string>() : std::string());
    num("statuscd", statuscd);
    num("retcode", retcode);
    text("lbname", lbname);
    text("msg", msg);
    num("coin", coin);
    num("drink", drink);
    num("seq", seq);
    return true;
}
