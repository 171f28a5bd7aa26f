#include "editor/colorscheme.h"

#include "editor/skyparser.h"

#include <initializer_list>
#include <utility>

void ApplyEditorColorScheme(TCustomSkyParser& parser, const EditorColorScheme& scheme)
{
    const std::initializer_list<std::pair<SkyAttrId, SkyColor>> colours = {
        {SkyAttrId::Words1, scheme.keyword},
        {SkyAttrId::NormalText, scheme.normal},
        {SkyAttrId::Char, scheme.normal},
        {SkyAttrId::Words6, scheme.normal},
        {SkyAttrId::Words7, scheme.normal},
        {SkyAttrId::Words8, scheme.normal},
        {SkyAttrId::Int1, scheme.number},
        {SkyAttrId::Int2, scheme.number},
        {SkyAttrId::Int3, scheme.number},
        {SkyAttrId::Int4, scheme.number},
        {SkyAttrId::Delimiters, scheme.punctuation},
        {SkyAttrId::Strings, scheme.string},
        {SkyAttrId::Comments, scheme.comment},
    };
    for (const auto& [id, colour] : colours) {
        TSkySyntaxAttr& attr = parser.Attr(id);
        attr.SetFrgColor(colour);
        attr.SetBkgColor(scheme.background);
    }
}
