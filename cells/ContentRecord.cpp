#include "cells/ContentRecord.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "common/AppConfiguration.h"

namespace mirthly {

const ContentKeys& ContentKeys::mixed() {
  static const ContentKeys keys{"membericon", "membername", "time",         "title",
                                "upcount",    "downcount",  "commentcount", "sharecount"};
  return keys;
}

const ContentKeys& ContentKeys::picture() {
  static const ContentKeys keys{"propMemberIcon", "propMemberName",  "Img_PubTime",
                                "Img_Content",    "Img_UpCount",     "Img_DownCount",
                                "Img_CommentCount", "Img_ShareCount"};
  return keys;
}

const ContentKeys& ContentKeys::joke() {
  static const ContentKeys keys{"propMemberIcon", "propMemberName",   "Para_PubTime",
                                "Para_Content",   "Para_UpCount",     "Para_DownCount",
                                "Para_CommentCount", "Para_ShareCount"};
  return keys;
}

const ContentKeys& ContentKeys::video() {
  static const ContentKeys keys{"propMemberIcon", "propMemberName",   "Vide_CreateTime",
                                "Vide_Title",     "Vide_UpCount",     "Vide_DownCount",
                                "Vide_CommentCount", "Vide_ShareCount"};
  return keys;
}

std::string ContentRecord::text(const kit::Record& record, std::string_view key) {
  const kit::Json* value = kit::lookup(record, key);
  if (!value) return "";
  if (value->is_string()) return value->get<std::string>();
  if (value->is_number()) return kit::describe(*value);
  return "";
}

std::string ContentRecord::count(const kit::Record& record, std::string_view key) {
  const kit::Json* value = kit::lookup(record, key);
  if (!value) return "0";
  if (value->is_string() || value->is_number() || value->is_boolean()) return kit::describe(*value);
  return "0";
}

bool ContentRecord::flag(const kit::Record& record, std::string_view key) {
  return kit::boolValue(record, key);
}

double ContentRecord::number(const kit::Record& record, std::string_view key) {
  return kit::doubleValue(record, key);
}

bool ContentRecord::showsAd(const kit::Record& record) { return flag(record, "isShowAd"); }

const kit::Json* ContentRecord::tagList(const kit::Record& record) {
  const kit::Json* value = kit::lookup(record, "propTagList");
  return value && value->is_array() ? value : nullptr;
}

std::string ContentRecord::imageAddress(std::string_view path) {
  return AppConfiguration::imageHost() + std::string(path);
}

std::string ContentRecord::avatarAddress(std::string_view value) {
  if (value.starts_with("http")) return std::string(value);
  return imageAddress(value);
}

bool ContentRecord::isGifPath(std::string_view path) { return path.ends_with(".gif"); }

namespace {

bool usable(double width, double height) {
  return std::isfinite(width) && std::isfinite(height) && width > 0 && height > 0;
}

}  // namespace

bool ContentRecord::isLongPicture(double width, double height, kit::Size screen) {
  if (!usable(width, height) || screen.width <= 0) return false;
  return height / width > screen.height / screen.width;
}

double ContentRecord::proportionalHeight(double width, double height, double boxWidth) {
  if (!usable(width, height)) return 0;
  const double result = height * (boxWidth / width);
  return std::isfinite(result) ? result : 0;
}

}  // namespace mirthly
