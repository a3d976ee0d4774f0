/*
 * Plain aggregates that hold data and no behaviour. Texts and nested records are optional, so an
 * absent value stays distinct from an empty one, while plain numbers and flags fall back to 0 or
 * false and cannot show whether they were sent. Answers mostly come as an envelope, a status flag
 * beside an optional payload, and readers have to test the payload itself before using it. Each
 * struct lists its fields a second time in SW_RECORD, in declaration order, so a new field must be
 * added in both places.
 */
#pragma once
// The JSON records exchanged with the studio backend, members in wire order.
#include <optional>
#include <string>
#include <vector>

#include "platform/formats/JsonRecord.h"

namespace sw {

struct UserInfo {
  int game_id = 0;
  std::optional<std::string> name;
  std::optional<std::string> profile_id;
  int age = 0;
  std::optional<std::string> sex;
  std::optional<std::string> country;
  std::optional<std::string> country_code;
  std::optional<std::string> user_type;
  SW_RECORD(UserInfo, game_id, name, profile_id, age, sex, country, country_code, user_type)
};

// Repeats the UserInfo fields in the same order and adds four of its own, so a change to the
// shared part belongs in both structs.
struct RegisteredUserInfo {
  int game_id = 0;
  std::optional<std::string> name;
  std::optional<std::string> profile_id;
  int age = 0;
  std::optional<std::string> sex;
  std::optional<std::string> country;
  std::optional<std::string> country_code;
  std::optional<std::string> user_type;
  int user_unique_id = 0;
  std::optional<std::string> updated_at;
  std::optional<std::string> created_at;
  int id = 0;
  SW_RECORD(RegisteredUserInfo, game_id, name, profile_id, age, sex, country, country_code, user_type,
            user_unique_id, updated_at, created_at, id)
};

// User and token are separately optional: a true status alone does not prove that either is
// present.
struct UserRegisterResponse {
  bool status = false;
  std::optional<std::string> message;
  std::optional<RegisteredUserInfo> user;
  std::optional<std::string> token;
  SW_RECORD(UserRegisterResponse, status, message, user, token)
};

// Here profile_id is a number, whereas UserInfo and RegisteredUserInfo hold it as optional text,
// so it cannot be copied across without conversion.
struct UpdateUser {
  int user_id = 0;
  std::optional<std::string> name;
  int profile_id = 0;
  int age = 0;
  std::optional<std::string> sex;
  std::optional<std::string> country;
  std::optional<std::string> country_code;
  std::optional<std::string> user_type;
  SW_RECORD(UpdateUser, user_id, name, profile_id, age, sex, country, country_code, user_type)
};

struct LevelRequest {
  int game_id = 0;
  int level_no = 0;
  int variant_id = 0;
  SW_RECORD(LevelRequest, game_id, level_no, variant_id)
};

struct VersionDetail {
  std::optional<std::string> version_number;
  SW_RECORD(VersionDetail, version_number)
};

struct LevelResponse {
  int id = 0;
  int game_id = 0;
  int variant_id = 0;
  int level_from = 0;
  int level_to = 0;
  int version_id = 0;
  std::optional<std::string> asset_bundle;
  std::optional<std::string> bundle_info;
  std::optional<std::string> description;
  std::optional<std::string> bundle_version;
  std::optional<VersionDetail> get_version_details;
  // Kept optional because 0 is a real label: an empty value means the label was not told, not that
  // the level is normal.
  std::optional<int> level_type;  // the difficulty label (0 normal, 1 hard, 2 super hard), when told
  SW_RECORD(LevelResponse, id, game_id, variant_id, level_from, level_to, version_id, asset_bundle,
            bundle_info, description, bundle_version, get_version_details, level_type)
};

struct LevelResponseData {
  bool status = false;
  std::optional<LevelResponse> data;
  SW_RECORD(LevelResponseData, status, data)
};

struct GameResource {
  int id = 0;
  int game_id = 0;
  int category_id = 0;
  std::optional<std::string> resource_file;
  std::optional<std::string> thumbnail;
  std::optional<std::string> description;
  int minimum_supported_version_id = 0;
  std::optional<std::string> deleted_at;
  std::optional<std::string> created_at;
  std::optional<std::string> updated_at;
  SW_RECORD(GameResource, id, game_id, category_id, resource_file, thumbnail, description,
            minimum_supported_version_id, deleted_at, created_at, updated_at)
};

// An empty optional means no list was given; a present vector of size 0 means a list without
// entries.
struct ResourceData {
  int id = 0;
  std::optional<std::string> name;
  std::optional<std::string> description;
  std::optional<std::vector<GameResource>> game_resources;
  SW_RECORD(ResourceData, id, name, description, game_resources)
};

// Two optional lists are nested here, data and then each entry's game_resources, so a walk has to
// test both levels.
struct GameResourceData {
  bool status = false;
  std::optional<std::vector<ResourceData>> data;
  SW_RECORD(GameResourceData, status, data)
};

struct VersionDetails {
  int id = 0;
  int game_id = 0;
  std::optional<std::string> version_number;
  std::optional<std::string> status;
  std::optional<std::string> version_detail;
  SW_RECORD(VersionDetails, id, game_id, version_number, status, version_detail)
};

// This status is a flag, while the one inside VersionDetails is optional text.
struct VersionData {
  bool status = false;
  std::optional<VersionDetails> data;
  SW_RECORD(VersionData, status, data)
};

// Has no status envelope; name and code can each be missing independently.
struct IpApiData {
  std::optional<std::string> country_name;
  std::optional<std::string> country_code;
  SW_RECORD(IpApiData, country_name, country_code)
};

}  // namespace sw
