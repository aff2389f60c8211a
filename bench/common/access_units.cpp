/*
 * Loads a whole H.264 file into memory, lets libavcodec's parser find where each access unit ends,
 * and copies each unit it reports into a vector of its own.
 */
#include "access_units.h"

#include <fstream>
#include <iterator>

extern "C" {
#include <libavcodec/avcodec.h>
}

std::vector<AccessUnit> readAccessUnits(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> stream{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<AccessUnit> units;
    AVCodecParserContext* parser = av_parser_init(AV_CODEC_ID_H264);
    AVCodecContext* context = avcodec_alloc_context3(avcodec_find_decoder(AV_CODEC_ID_H264));
    // Both clean-up calls accept null, so this one exit serves a failed allocation as well as an
    // empty or unreadable file.
    if (!parser || !context || stream.empty()) {
        av_parser_close(parser);
        avcodec_free_context(&context);
        return units;
    }
    const std::uint8_t* data = stream.data();
    int left = int(stream.size());
    // Past the end of the data the parser is flushed with empty input until it gives nothing more.
    for (;;) {
        std::uint8_t* unit = nullptr;
        int unitSize = 0;
        const int used = av_parser_parse2(parser, context, &unit, &unitSize, left ? data : nullptr, left,
                                          AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
        data += used;
        left -= used;
        // The parser can take input without giving a unit, so a size of zero ends the loop only
        // once no input is left.
        if (unitSize > 0)
            units.emplace_back(unit, unit + unitSize);
        else if (left == 0)
            break;
    }
    av_parser_close(parser);
    avcodec_free_context(&context);
    return units;
}
