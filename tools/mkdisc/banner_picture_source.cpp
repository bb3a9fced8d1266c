// The save banner's pictures from PNG pictures (banner.tga.png makes banner.tga, icon.tga.png
// makes icon.tga, both at the top of the disc, where the save memory reads them): it copies their
// texels into the banner it writes, so each must have its picture's size, 192 x 64 for the banner
// and 48 x 48 for the icon.
#include "tools/content/save_file_writer.h"
#include "tools/mkdisc/converters.h"
#include "tools/mkdisc/source_error.h"

namespace {

bool isBannerSize(unsigned width, unsigned height) {
    return width == unsigned(kBannerPictureWidth) && height == unsigned(kBannerPictureHeight);
}
bool isIconSize(unsigned width, unsigned height) {
    return width == unsigned(kBannerIconWidth) && height == unsigned(kBannerIconHeight);
}

} // namespace

std::vector<SDiscFile> convertBannerPicture(const std::string& source, const std::string& discPath,
                                            const std::string& bytes) {
    STestImage image;
    if (discPath == "banner.tga") {
        image = readPictureSource(source, bytes, isBannerSize, "the banner's 192 x 64");
    } else if (discPath == "icon.tga") {
        image = readPictureSource(source, bytes, isIconSize, "the icon's 48 x 48");
    } else {
        throw CSourceError(source, "",
                           "banner.tga.png or icon.tga.png at the top of the sources, where the save "
                           "memory reads the banner's pictures");
    }
    return {{discPath, makeBannerPicture(image)}};
}
