/*
 * Holds the fixed table of the four content kinds and looks one up by ContentType code, with a
 * linear scan, or by Id.
 */
#include "common/ContentKind.h"

namespace mirthly {

namespace {

// Entries stay in Id order, Picture to Article, because of() indexes this array by Id. Reordering
// them would make every lookup by Id return the wrong kind.
constexpr ContentKind kKinds[] = {
    {ContentKind::Picture, "1", 'i', "/Image/Detail", "Image", "Img_", "Img_ID", "Img_PubTime",
     "Img_Content", "Img_Url", "Img_UpCount", "Img_DownCount", "Img_CommentCount",
     "Img_ShareCount"},
    {ContentKind::Joke, "2", 'p', "/Paragraph/Detail", "Paragraph", "Para_", "Para_ID",
     "Para_PubTime", "Para_Content", "", "Para_UpCount", "Para_DownCount", "Para_CommentCount",
     "Para_ShareCount"},
    {ContentKind::Video, "3", 'v', "/Video/Detail", "Video", "Vide_", "Vide_ID", "Vide_CreateTime",
     "Vide_Title", "Vide_Img", "Vide_UpCount", "Vide_DownCount", "Vide_CommentCount",
     "Vide_ShareCount"},
    {ContentKind::Article, "4", 'a', "/Article/Detail", "Article", "Arti_", "Arti_ID",
     "Arti_CreateTime", "Arti_Title", "Arti_Img", "Arti_UpCount", "Arti_DownCount",
     "Arti_CommentCount", "Arti_ShareCount"},
};

}  // namespace

const ContentKind* ContentKind::forType(std::string_view type) {
  for (const ContentKind& kind : kKinds) {
    // Codes are compared exactly, so "03" or " 3" matches no entry.
    if (kind.type == type) return &kind;
  }
  return nullptr;
}

const ContentKind& ContentKind::of(Id id) { return kKinds[id]; }

}  // namespace mirthly
