/*
 * Supplies MP3 input for benchmarks from one short clip embedded as text. The text is decoded to
 * raw frames, whole copies of the clip are joined until a requested duration is covered, and the
 * result is returned in memory or written to a file on both sides of bytes that the caller
 * supplies. The clip is never cut, so each join falls on a frame boundary and each copy starts at
 * the beginning of the kick. Durations are therefore minimums, and can run over by almost one clip
 * length.
 */
#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <functional>

/** A short MP3 for the benchmarks, kept as text so that no encoder is needed to run them. */
namespace BenchMp3
{
    /** Twelve MPEG-1 layer III frames, 5015 bytes: 0.31 s of a stereo kick (a swept sine with
        a noise burst) at 44.1 kHz, joint stereo, 128 kbit/s, as Base64. Encoded by LAME 3.100
        with `lame --nores -t --cbr -b 128`: no bit reservoir, so that every frame decodes on
        its own and the frames can follow one another any number of times, and no Xing frame.
    */
    inline const char* const kickFramesBase64 =
        "//uQZAAAA61oVy0wYAI6gjhAraQAULldefmJgAENiaNDPnAAACAB+0OAEAIAcJjk0p0zlGFgGBgYGBu/13f/3d3PiI7u7n9R"
        "P////0AwMDFufPru7vo4GBi3d3/iIibgAAAAAAIREd3d3PQDA3f0RHcOBgbu7oiIiIiO7ueiIBgYGLd+IBgYt3d3/4iIiO/x"
        "CrgAAACELdwAQcQ8GtFhIVmrupxMecbBm5rpo5iY6EoGQwpggEQcTEWIzh3ATBMEwTBMExWTo2ECBAgQMQAw8PD//AQRBNRL"
        "BmA0Ayh+JBIHA2EAW6ZKMvpV0SIMypwvKVQd6JzOu//h2gH4JkqZFisNAmjEpccY8DSIVzI2R8tizCmOWMYigXiZLX0SwUyM"
        "PE0l1P+T5MuUlE4W1qqpP/RcmZ80UgbUlUWq/9ArJFEoLZFai910qn//n1FgwQvUmZJIpEzLf/xcMmJWibJhFYDuY34DumH3"
        "gYhgi6KUYjwCnGASgJCaI8CM+YEyA6+mCsL//4LgHeA4UiL+Io8Nht5UFQa+FQVLfng0r/pTEFNA//uSZAAPgiwGxI98AARE"
        "ANhg74AABpQbDg/zQgDlg2Jl/mBIYAxS8oqMe583DEgiNExPwEPMH3B5DBOQRAwPMBUMBKAXTAVgHUwEcAqMAZAAC/rq//nW"
        "yPEKv//LHv7Hqf//7f/+sz2ewwuMkMMtbS2j3kgqYxgIa/MOyBATAvgM8wE8EABwKWYAsAJGABAAQyAMjQBTA36af96tf//b"
        "6f+51SP7f/s9Cb9z/+HTCEAb4y7n48M3kEMjDswOM7gVjYYrPkaOSXNQaMQOLPsor///VI0f33f/d3/////+npT+lYtUyqhh"
        "GwBYZc6wXnZGAu5haIBwcqCYCnw8uQw1nYgIImXBmNFWyxEVIin02+S7v2/V5Czt/+3//pTEFNRTMuMTAwAAAAAAAAAAAAAA"
        "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
        "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAP/7kmQAD9J/B0ID/ciQNaDYkX+aEI1QkQIP8EMA"
        "p4Niyf5oRDEchM01PuHENtMCnTE3QVg4IL00fGoyuDUxnAI7ggYkIiVMpbp8WdF7eptWlR42naSxPPi9O5btcAVWxWQue1Rp"
        "Ke4e1myOoub6t9ieyqrSwBhwgpSZz/7onBaD3JhWYR8c0jpqtSHgvmvWFkUigcFTWkNH/isoRSqXf/TZ+j////////7TA8CN"
        "cy4BJzMrGF5zAsglQyrNTEi4MLncwwSjDorMKgcOECUcHc9KXp1cyzWK1sltUfVk1VkdCrcjaQTzxIhNUl45bgkJDgduVpaK"
        "hNJFSVmoGWkpExKLjzcO1LYmp5lELFQioq9go0hK6SgMEWFcTDMOwMyqkdJMFkCJDNsLMVJgy98yToyqExoMSIKvkHb/4rdt"
        "JJiCmopmXGJgYAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
        "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAD/+5JkAA8CFAdCg/zQgDzAyU97WBEI2BsKD/diAMADYkX+aEIxD0aGNkQ4"
        "7DMSBzwwd4JVN+zA0kszq6jSNwuIRFDByXMW1lPsrml3f5ru6f/xj8ZdF/QunX3aWXW1rfUn/Yl6WqjgAAAxZpff+2OMMHSN"
        "fpss5ZwawgjAprlbAjWNIR/ZWnpBbFb6E1tUvdsFRoheJU/W7ajb/uk/3f7lfq/7jDthv42w3s8O16FLDFlwa05YMo1LHc9B"
        "UOLRzWkYyYuMPE0JEbtkOntYq3FGdOlf/UfuvXalftbs6l523V66f9yNPPqWe5EgDDwR+YzJDqONlnH9jCqAp85XWDUjLO76"
        "NNBEZAaAhBZEWBqbP/9BD////////+1MQU1FMy4xMDAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
        "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
        "AAAAAAAAAAAAAAAAAAAA//uSRAAN0qgHQgP90JAp4NiRf5kSh8wbDC/zQkGJg2DB/3BAMjiLTT9qe/c5LAebMahC9jw5ozcc"
        "/DRwkzK0OgWcECYxBsBAnF8s5NGQsSobb1mrje+159VkapxxHszzXHvq843TRVHTgYOWZp0hHoXQ8sfGqHpy60AMI4HTzDh/"
        "Xkw4whJMAkCmjA1PMBsQUPYMJBnygZ8icTZg6j/2E3//0kMQRFYzvSOoE0u8UjMPsBhj36zN9GI06QzNA2OK1M2fMMIUDpO3"
        "2f2jVDhav+yqn3f/9G7+/9dWvo/TdV3aDJEwz4+rxuJPmNAIzJGAMU0CQijJOBPO8go3oGDSJPMWk8EDAgA8Sge5eYNoLLD1"
        "m1oYBpQu0qcKRmXY+2FVnAMNtnAwdFy6pKkqSJ35dqI+fGxIxIZUks1GSoZsR2LdaTzqYgpqKZlxiYGAAAAAAAAAAAAAAAAA"
        "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
        "AP/7kkQADfFLBsST+8CQK4DYkH+aEAaAGxBP+2ABVwNhAf7oSAkAAwQEbMMi15SDAkxHgwEEGPAGQMuoiRgSTmKAQQiG1aj/"
        "/9jUos1dZhDJAsYNh5XGFWjlBgBITKYHmxgBcjPIGxTGIAMYIjaiEn/3/////////9oyGE2DbJtXfTybaxtZijilHJVpp7EZ"
        "MbmEiyOq/kuW2ne1f895FyVtV1////////+3///UZEUVpn/F7zJw0g1mYyKFWHcy+m15zGhhCmUoYAMoFkhhDJZJ+XZ9o/fv"
        "ZPDWOmbS6+hNlgZS6Y1t76mdwu/Cj0tatiLmo4gNRrLJSlDjK0p+UFUj1UpiCmopmXGJgYAAAAAAAAAAAAAAAAAAAAAAAAAA"
        "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
        "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAD/+5JkAA/xuQdDi/zQ"
        "hDgg2HF/eRAHWBsMD+8CQLsDYkH+6AIgDDuQdQ+xQokM4bCEzC/AFw6yCwdgAPrOQGNOTMGNLyN3uctR/+hpNoY/R//o+v+7"
        "/9X////0sAYNMLkGLgf6xkSAccYOiCTniRRs6aflxzvmwoYghfNxLaPd+dPJSzv/kNn6v6f6Gt///e76enrMAvFTD5cYL4w3"
        "AR0MDlBgTUL4yFtMQQjDSc2SAxBYbQKPTfs+5nJhH9UV1+v//3010fu/s/Xbb/av7TAIxOs19/knMBqVMTjgMrtADgGnwYMB"
        "IFOtfkLvf/srcnA3+qz/////7P////+pMQU1FMy4xMDAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
        "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
        "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA//uSZAAK8qoHQgv80IAlYMiRf7gAjkUZAq/w"
        "YwihA2IB/mgAAQw+QlfPL4nFTGzBSUwXkH0NcQszSnjbYTIsiqNRjEhKkpD5NTri97mTKPHidj1LRZe2k0+dvo3GJ6oR3DYo"
        "P5k5EZg/PAm21XalrmZrrosi4u6yyogDA4AkI4gbjeOEzOKodhaAjCpQytyIcl95///qqc7////X//9YgGM2o/hsPsCMZHqM"
        "9GEfBVZye8GrnSZlSRiwoioYHgiECYWAMDf5ycbcs/Ip/WvIT6Qvnme+ukI30OFUIyuRcl7rnz5p/nxkci4Z3fPpeqJMmNIT"
        "fx6NVfb1bO6/9Ov5OwEg5i3EWPcKC2tHSeX3e5ZUwksUEOPR/fz3HwMUL0z94xzMAmBEHWQ3jQoTf7f///0/6P/Z///1aExB"
        "TUUzLjEwMAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
        "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAP/7kmQAD4KVBsID/dgALmDYgH+7AAhIGwoP8wJA5oNiZf3kQDA8jn06"
        "S1C5N/9LMjlWMptzCGwAoZgRIYOIg4HHgBqdEh7h5VfUZR0alj146h1LCCfF2E1pfvKTi76H1KspQStOVWu0Ia8tbkBVbWX1"
        "DmvWcS5JhDBV2ZOJ5IHkuhmMCjGA1ZAyDp6FiAAhZdNKBq9F2f/9H+v////2f7f//t//6zFzheg/fyGwMcuBHTCRwHw5ERTV"
        "IiMzAcoPR4AFCIFulVtU61ytl/Yr6n9BtvRT0V5Khtf1M7ff/j6qrU6k3UX3eszlkYUwdwp2OLmq1TFvAogwW8DvOedDU0E7"
        "pjdXNA4wAEN3Ut2Pcjpqv/Ld3q/13aVeb/V/7////9qYgpqKZlxiYGAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
        "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
        "AAAAAAAAAAAAAAAAAAAAAAD/+5JkAA/y4mxCA/wQwCzAyIB/mBIHUBsMD/NCAQ0DYUH+aEAySlbyO1D+7zFdxhYwjgKlOf34"
        "2E7zO6WMcFMGhYSBoKEwkAXm/vMtH99+lUK5tF6PpeummrdPb0+j6et9u29E+v3vrT2VE/p0t9ct03vu1Uavys+39LK2+zaY"
        "KgBFzR9vq3sZC6AlGE4AJpzEYGsAuBm0NIA+lBJ0nHhPaf/V+n+3//9H//0f6DDPWkk/pugGMibEPzCVgbI4e5zSiKO7dOBA"
        "NivMuTAxRWOc57/365f/F/9WjavuT8v+xu7s/9n/8x6THNFvc+dBSoMfmEXTCbwfI6FHTYKuPprN6yAQ1CUBhKOUhtCss/1p"
        "b1rkGVFLkfpst7PZlFf6O33Xpsdfoou/8d7FuTEFNRTMuMTAwAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
        "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
        "AAAA//uSZAANsXEGxIv8wJRBoNhYf7kCDCFJBg/sRMFGAyDV/uwAIAyGIpzP10PUjICAsUwqUFKOvL82icjQA/MlhAXoOECg"
        "VjS3/1/bFRn/////9IAAEgAYYYZ/Gu3NBZ01cxm+jZjARxheKJsYGe6ZRwGARHbS2lytzKEbeKUKvd/1fqRR1afYq5SalX/b"
        "rR/b9//NMMEr+hj46PEcxvwi4MHDDvzAoghgwEkFVMw5DN5k0RgM4IAUzkQ41P/1Ra71a3s6venk83o3fyKtG06e6bqXf026"
        "rua/f39bMj3Ir+7pUz/P11XBJcxY5VuuOcHoFnOuTFVmErqAhqRKHgf2iKaOAacKEAKNDkooIC/a03omYmUty9iSymEGXoWW"
        "PUKx1zV7SE5eu5Mjd7tjTwqshcUW9/0GVwelnsMIMF6kF0PMuQPYt2QTEFNRTMuMTAwAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
        "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAP/7kkQADdHwBsMD"
        "/NCAN0DYcX+YEgZoGQ4v7wJBjBHgwf4IYDJ7XI4/eEyfMbbDIDCeAYc6m5jZyPP/SOMhGlRABLJKay4U/6u3qdX9avvrX9Xu"
        "xteN7P3+8pdjejVs3r/qYAyPcw2P4RI3zICQmgwrIEvOzrI2sazQ44MnA0P+KnC4FhZduf/rA6tqjdHd/+///6vo7v//+0hj"
        "lqCyfJ6QKGJ6gYZg3QAwN35SAC0+Clw6lBI09ILZ6vsd61pF////9rUf///0a//p/oMP3xRz5DY2gxh8WNMHOCWDZNLM1Mwy"
        "GiTGxaMYj0w+FQULEL4O1293S1m6XTqyEQ1npOWyqns/1u4Nhl5a17Kn3saMVSmYptHl3srWOULgYAi95w9UqsAslKllKqKq"
        "mvTuSNTEFNRTMuMTAwAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
        "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=";

    /** The twelve frames repeated until they last at least the given seconds (1152 samples a
        frame at 44.1 kHz): a headerless MP3 stream of the kick over and over.
    */
    inline juce::MemoryBlock repeatedKickFrames (double seconds)
    {
        /* Collects the decoded bytes. The text is decoded again on each call, and nothing is
           cached between calls, so a benchmark that wants to time only the reading of the stream
           should build it before its timed loop. */
        juce::MemoryOutputStream decoded;
        juce::Base64::convertFromBase64 (decoded, kickFramesBase64);
        /* A block of exactly the bytes written so far, without the spare capacity the stream may
           hold. The size matters because the loop below appends the block end to end, and padding
           would land between two frames. */
        const auto frames = decoded.getMemoryBlock();

        /* Rounds up, so that a partly needed frame counts as a whole one. For 1 s this is 44100 /
           1152 = 38.28, giving 39 frames; for 4 s it is 153.13, giving 154. The rate and frame
           length are those of the embedded clip and must change with it. */
        const auto framesNeeded = (int) std::ceil (seconds * 44100.0 / 1152.0);
        juce::MemoryBlock stream;

        /* Steps by 12 because each append adds the whole clip, so the number of frames is rounded
           up once more, to a multiple of 12. The 39 frames for 1 s become 4 copies, which is 48
           frames, 20060 bytes or about 1.25 s. The 154 frames for 4 s become 13 copies, which is
           156 frames or about 4.08 s. Stopping at the exact frame would need byte offsets, since
           frames at this bit rate are not all of one size: 128 kbit/s at 44.1 kHz averages 417.96
           bytes a frame. If the clip is replaced, the step must match its frame count. */
        for (int frame = 0; frame < framesNeeded; frame += 12)
            stream.append (frames.getData(), frames.getSize());

        /* Empty when seconds is 0 or negative, since the loop then never runs. */
        return stream;
    }

    /** Writes a crafted MP3 file as the benchmarks read it: 1 s of the kick's frames, what
        `between` writes (a tag, or a run of them), then 4 s more of the frames. */
    inline void writeFramesAround (const juce::File& file, const std::function<void (juce::OutputStream&)>& between)
    {
        /* A FileOutputStream on an existing file starts at its end, so without this a second run
           would append to the old content instead of replacing it. */
        file.deleteFile();
        juce::FileOutputStream out (file);
        /* Writes the raw bytes of the block with no length in front, so the file begins directly
           with a frame. These are the 4 whole copies worked out above, so what follows starts at
           byte 20060. */
        out << repeatedKickFrames (1.0);
        /* Called once, on the same stream, so its bytes follow the last frame directly and the
           next frames follow its own last byte. It has to leave the write position at the end of
           what it wrote, and it must hold a callable: an empty std::function throws here. */
        between (out);
        /* Audio after the inserted bytes makes a reader get past them to reach the rest of the
           kick frames. The stream is flushed and closed when it goes out of scope, so the file
           should be opened for reading only after this function has returned. */
        out << repeatedKickFrames (4.0);
    }
}
